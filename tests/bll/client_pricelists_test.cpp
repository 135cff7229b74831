// Client price lists in the service: a new one numbered and read back with
// every attribute, duplicate codes and names refused naming the holder, and
// a list generated automatically from its parent following the parent's save.
// The demo's price lists are "1" Дребно, "2" Едро and "3" Промоция.
#include "bll_support.h"

namespace bll_test {
namespace {

using pelta::Decimal;

Decimal D(const char* text) {
    return Decimal::parse(text).value();
}

class ClientPriceListsTest : public BllTest {
protected:
    Reply details(const std::string& type) {
        auto req = pelta::makeRef<pelta::PropertyBag>();
        req->writeProperty("PriceList", Variant(type));
        req->writeProperty("Referentials", Variant(true));
        return call(*admin_, "GetNomPriceListsClientDetails", req.get());
    }
    Reply save(const Reply& opened, const std::vector<const char*>& lists = {}) {
        auto req = pelta::makeRef<pelta::PropertyBag>();
        req->writeProperty("Head", Variant(pelta::ObjectRef(opened.rs("Head"))));
        for (const char* list : lists)
            req->writeProperty(list, Variant(pelta::ObjectRef(opened.rs(list))));
        req->writeProperty("NeedList", Variant("ctxPriceLists"));
        return call(*admin_, "UpdNomPriceListsClientDetails", req.get());
    }
    std::string typeNamed(const std::string& name) {
        return scalar("SELECT ID FROM nom_pricelisttypes WHERE Name = ?1", {Variant(name)})
            .toString();
    }
    // A new price list on `parent` with a mark-up of `markup` on everything.
    Reply create(const std::string& code, const std::string& name, const std::string& parent,
                 const char* markup, bool automatic = true) {
        Reply r = details("");
        EXPECT_EQ(r.rs("Head")->recordCount(), 0);
        auto head = r.rs("Head");
        head->addNew();
        head->setValue("Code", Variant(code));
        head->setValue("Name", Variant(name));
        head->setValue("IsActive", Variant(true));
        head->setValue("PriceFormType", Variant(3));
        head->setValue("ParentPlType_ID", Variant(parent));
        head->setValue("IsAutoGener", Variant(automatic));
        head->setValue("ContainerOcean", Variant(D("1500")));
        head->setValue("ContainerInsurancePrc", Variant(D("1.5")));
        head->setValue("ContainerApplyDutyTariff", Variant(true));
        head->update();
        auto values = r.rs("PriceListDimValues");
        values->addNew();
        values->setValue("CoefficientA", Variant(D(markup)));
        values->setValue("CoefficientB", Variant(D("0")));
        values->setValue("IsActive", Variant(true));
        values->update();
        return save(r, {"PriceListDimValues"});
    }
    // The price of the wholesale list's first product in the list of `type`.
    Decimal firstPrice(const std::string& type) {
        auto st = admin_->database().prepare(
            "SELECT BasePrice FROM nom_prices WHERE PlType_ID = ?1 AND Cg_ID IS NULL AND Itm_ID = "
            "?2");
        st->bind(1, Variant(type));
        st->bind(2, Variant(first_));
        const auto price = pelta::bll::ColumnType::parse("DECIMAL(18,8)").value();
        return st->step() ? st->value(0, price).toDecimal() : D("-1");
    }
    // Each price written again (its BasePrice updated) is counted by its
    // price list type in t_repriced, as either engine runs a trigger.
    void countRepricing() {
        auto& db = admin_->database();
        db.execute(std::string("CREATE TABLE t_repriced (ID ") +
                   (db.onServer() ? "BIGSERIAL" : "INTEGER") + " PRIMARY KEY, PlType_ID TEXT)");
        if (!db.onServer()) {
            db.execute(
                "CREATE TRIGGER t_count AFTER UPDATE OF BasePrice ON nom_prices BEGIN INSERT INTO "
                "t_repriced (PlType_ID) VALUES (NEW.PlType_ID); END");
            return;
        }
        db.execute(
            "CREATE FUNCTION t_count() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN INSERT INTO "
            "t_repriced (PlType_ID) VALUES (NEW.PlType_ID); RETURN NEW; END $$; CREATE TRIGGER "
            "t_count AFTER UPDATE OF BasePrice ON nom_prices FOR EACH ROW EXECUTE FUNCTION "
            "t_count()");
    }
    int64_t repriced(const std::string& type) {
        return scalar("SELECT COUNT(*) FROM t_repriced WHERE PlType_ID = ?1", {Variant(type)})
            .toInt64();
    }
    int64_t rowsOf(const std::string& type) {
        return scalar("SELECT COUNT(*) FROM nom_prices WHERE PlType_ID = ?1 AND Cg_ID IS NULL",
                      {Variant(type)})
            .toInt64();
    }
    // The parent's first product priced `price` and saved from its form.
    Reply priceFirst(const std::string& type, const char* price) {
        Reply opened = details(type);
        auto rows = opened.rs("Rows");
        bool found = false;
        for (rows->moveFirst(); !found && !rows->eof();)
            if (rows->value("Itm_ID").toString() == first_)
                found = true;
            else
                rows->moveNext();
        EXPECT_TRUE(found) << first_;
        rows->setValue("BasePrice", Variant(D(price)));
        rows->update();
        return save(opened, {"Rows"});
    }
    void SetUp() override {
        BllTest::SetUp();
        first_ = scalar(
                     "SELECT p.Itm_ID FROM nom_prices p JOIN nom_items i ON i.ID = p.Itm_ID "
                     "WHERE p.PlType_ID = ?1 AND p.Cg_ID IS NULL ORDER BY i.Code LIMIT 1",
                     {Variant(typeNamed("Едро"))})
                     .toString();
    }
    std::string first_;
};

TEST_F(ClientPriceListsTest, ANewPriceListIsNumberedAndReadBackWithItsAttributes) {
    Reply saved = create("", "Клиенти север", typeNamed("Дребно"), "25");
    ASSERT_TRUE(saved.success);
    ASSERT_EQ(saved.bllError(), 0);
    const std::string type = saved.get("ID").toString();
    EXPECT_EQ(
        scalar("SELECT Code FROM nom_pricelisttypes WHERE ID = ?1", {Variant(type)}).toString(),
        "4")
        << "one past the greatest numeric code";

    Reply reopened = details(type);
    auto head = reopened.rs("Head");
    ASSERT_EQ(head->recordCount(), 1);
    head->moveFirst();
    EXPECT_EQ(head->value("Name").toString(), "Клиенти север");
    EXPECT_EQ(head->value("PriceFormType").toLong(), 3);
    EXPECT_TRUE(head->value("IsAutoGener").toBool());
    EXPECT_EQ(head->value("ContainerOcean").toDecimal(), D("1500"));
    EXPECT_EQ(head->value("ContainerInsurancePrc").toDecimal(), D("1.5"));
    EXPECT_TRUE(head->value("ContainerApplyDutyTariff").toBool());
    EXPECT_FALSE(head->value("CD").isNull()) << "stamped on creation";
    auto values = reopened.rs("PriceListDimValues");
    ASSERT_EQ(values->recordCount(), 1);
    values->moveFirst();
    EXPECT_EQ(values->value("CoefficientA").toDecimal(), D("25"));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM nom_pricelists WHERE PriceListType_ID = ?1 AND Cg_ID "
                     "IS NULL",
                     {Variant(type)})
                  .toInt64(),
              1)
        << "its head among the price lists";

    // An attribute changed and saved again.
    head->setValue("ContainerLand", Variant(D("320.5")));
    head->update();
    Reply again = save(reopened);
    ASSERT_EQ(again.bllError(), 0);
    EXPECT_EQ(details(type).rs("Head")->value("ContainerLand").toDecimal(), D("320.5"));
}

TEST_F(ClientPriceListsTest, ADuplicateCodeOrNameIsRefusedNamingItsHolder) {
    const std::string before = dump(path_);
    Reply code = create("2", "Нова", typeNamed("Дребно"), "10");
    EXPECT_EQ(code.bllError(), 10);
    EXPECT_EQ(code.get("BllName").toString(), "Едро");
    Reply name = create("77", "Едро", typeNamed("Дребно"), "10");
    EXPECT_EQ(name.bllError(), 11);
    EXPECT_EQ(dump(path_), before) << "nothing written";
}

// The wholesale list, a list generated from it, one generated from that
// one, and one formed on it by hand: a save of the wholesale list
// regenerates the two generated ones, each once, and leaves the third.
TEST_F(ClientPriceListsTest, AParentsSaveRegeneratesEachListGeneratedFromItOnce) {
    const std::string wholesale = typeNamed("Едро");
    Reply made = create("", "Клиенти север", wholesale, "25");
    ASSERT_EQ(made.bllError(), 0);
    const std::string child = made.get("ID").toString();
    made = create("", "Клиенти юг", child, "10");
    ASSERT_EQ(made.bllError(), 0);
    const std::string grandchild = made.get("ID").toString();
    made = create("", "Ръчни", child, "50", false);
    ASSERT_EQ(made.bllError(), 0);
    const std::string manual = made.get("ID").toString();
    // No landed cost: the parent's price with the mark-up alone.
    admin_->database().execute(
        "UPDATE nom_pricelisttypes SET ContainerOcean = 0, ContainerInsurancePrc = 0, "
        "ContainerApplyDutyTariff = 0 WHERE Name IN ('Клиенти север', 'Клиенти юг', 'Ръчни')");
    EXPECT_EQ(rowsOf(child), 0) << "nothing generated before the parent changes";

    Reply saved = priceFirst(wholesale, "10");
    ASSERT_TRUE(saved.success);
    ASSERT_EQ(saved.bllError(), 0);
    EXPECT_EQ(firstPrice(wholesale), D("10"));
    // 10 with a mark-up of 25 %, and that with 10 %.
    EXPECT_EQ(firstPrice(child), D("12.5"));
    EXPECT_EQ(firstPrice(grandchild), D("13.75"));
    const int64_t parentRows =
        scalar(
            "SELECT COUNT(DISTINCT Itm_ID || Measure_ID) FROM nom_prices WHERE PlType_ID = ?1 AND "
            "Cg_ID IS NULL",
            {Variant(wholesale)})
            .toInt64();
    ASSERT_GT(parentRows, 1);
    EXPECT_EQ(rowsOf(child), parentRows) << "a row for every product of the parent";
    EXPECT_EQ(rowsOf(grandchild), parentRows);
    EXPECT_EQ(rowsOf(manual), 0) << "a list formed by hand is not generated";

    // Saved again: each generated row is written once more, no row twice.
    countRepricing();
    saved = priceFirst(wholesale, "20");
    ASSERT_EQ(saved.bllError(), 0);
    EXPECT_EQ(firstPrice(child), D("25"));
    EXPECT_EQ(firstPrice(grandchild), D("27.5"));
    EXPECT_EQ(repriced(child), parentRows);
    EXPECT_EQ(repriced(grandchild), parentRows);
    EXPECT_EQ(repriced(manual), 0);

    // The generated list saved itself regenerates only what is formed on it.
    admin_->database().execute("DELETE FROM t_repriced");
    Reply opened = details(child);
    auto head = opened.rs("Head");
    head->moveFirst();
    head->setValue("Note", Variant(std::string("север")));
    head->update();
    ASSERT_EQ(save(opened).bllError(), 0);
    EXPECT_EQ(repriced(child), 0);
    EXPECT_EQ(repriced(grandchild), parentRows);
    EXPECT_EQ(repriced(wholesale), 0);
}

}  // namespace
}  // namespace bll_test

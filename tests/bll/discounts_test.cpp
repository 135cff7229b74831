// Discount schemas and loyalty programmes in the service: the report's rows,
// the values of the discount dimension, the categories of several schemas,
// a schema a programme leads to kept from deletion, vouchers unique by code
// and partner in the database itself, and the partners' list reading the
// names saved here.
#include "bll_support.h"
#include "platform/automation/guid.h"

namespace bll_test {
namespace {

// Adds to the common fixture helpers that read one value by query, run a statement with bound
// parameters and ask the service for a discount schema's details; all of them go through the admin
// session.
class DiscountsBllTest : public BllTest {
protected:
    // A missing row or a null value comes back as an empty string rather than as a null's text, so
    // callers can test the result with empty().
    std::string id(const std::string& sql, const std::vector<Variant>& params = {}) {
        Variant v = scalar(sql, params);
        return v.isNull() ? std::string() : v.toString();
    }
    std::string schema() {
        return id("SELECT ID FROM nom_discountschemas WHERE Name = 'Лоялни клиенти'");
    }
    // Parameters bind by position from 1, so the first element matches ?1 in the SQL. One step is
    // enough for an insert, update or delete. A statement that breaks a constraint throws out of
    // step, which the voucher test relies on.
    void exec(const std::string& sql, const std::vector<Variant>& params = {}) {
        auto st = admin_->database().prepare(sql);
        for (size_t i = 0; i < params.size(); ++i)
            st->bind(static_cast<int>(i + 1), params[i]);
        st->step();
    }
    // With Referentials set, the reply also carries the lists the editor offers, such as
    // ItmDimensions. Without it they are left out, as the second test checks.
    Reply details(const std::string& key, bool referentials = false) {
        auto req = pelta::makeRef<pelta::PropertyBag>();
        req->writeProperty("ID", Variant(key));
        req->writeProperty("Referentials", Variant(referentials));
        return call(*admin_, "GetNomDiscountsDetails", req.get());
    }
};

TEST_F(DiscountsBllTest, TheReportHasTheGroupsFirstThenTheProductsWithTheirDiscounts) {
    // The schema's demo products are cleared first, so the report holds only the rows added below.
    const std::string s = schema();
    // The demo gives products of the schema their discounts; a group is added.
    exec("DELETE FROM nom_discountitems WHERE Schema_ID = ?1", {Variant(s)});
    const std::string drinks = id("SELECT ID FROM nom_dimvalues WHERE Name = 'Напитки'");
    const std::string lamp = id("SELECT ID FROM nom_items WHERE Code = '0000002'");
    // A product named before the group's path ("Б" before "Г"): the groups
    // come first all the same.
    const std::string battery = id("SELECT ID FROM nom_items WHERE Name LIKE 'Б%' ORDER BY Code");
    ASSERT_FALSE(battery.empty());
    // The key ?4 is bound last, while ?1 to ?3 take the schema, the group or product and the
    // discount. For nom_discountdimvalues the schema's column is Disc_ID, and for
    // nom_discountitems it is Schema_ID.
    auto one = [&](const char* table, const char* owner, const char* key, const std::string& v,
                   const char* discount) {
        // Kept as the column's type keeps a decimal.
        auto st =
            admin_->database().prepare(std::string("INSERT INTO ") + table + " (ID, " + owner +
                                       ", " + key + ", Discount) VALUES (?4, ?1, ?2, ?3)");
        st->bind(1, Variant(s));
        st->bind(2, Variant(v));
        // Binding with DECIMAL(9,4) stores 12.5 the way the service's own writes would, so the
        // report can print it back as 12.5.
        st->bind(3, Variant(pelta::Decimal::parse(discount).value()),
                 pelta::bll::ColumnType::parse("DECIMAL(9,4)").value());
        st->bind(4, Variant(pelta::newGuidString()));
        st->step();
    };
    auto req = pelta::makeRef<pelta::PropertyBag>();
    req->writeProperty("ID", Variant(s));
    // An empty schema prints an empty body.
    Reply empty = call(*admin_, "RepNomDiscounts", req.get());
    ASSERT_TRUE(empty.success);
    EXPECT_EQ(empty.rs("Report")->recordCount(), 0);

    one("nom_discountdimvalues", "Disc_ID", "ListValue_ID", drinks, "12.5");
    one("nom_discountitems", "Schema_ID", "Itm_ID", battery, "3");
    one("nom_discountitems", "Schema_ID", "Itm_ID", lamp, "7.25");
    // Source tells a group row (1) from a product row (2), and the group's name is its full path
    // under the dimension.
    Reply r = call(*admin_, "RepNomDiscounts", req.get());
    ASSERT_TRUE(r.success);
    auto rows = r.rs("Report");
    // Three rows: the one group, then the two products.
    ASSERT_EQ(rows->recordCount(), 3);
    std::vector<std::string> lines;
    for (rows->moveFirst(); !rows->eof(); rows->moveNext())
        lines.push_back(rows->value("Name").toString() + "|" + rows->value("Discount").toString() +
                        "|" + rows->value("Source").toString());
    const std::string lampName = id("SELECT Name FROM nom_items WHERE Code = '0000002'");
    const std::string batteryName =
        id("SELECT Name FROM nom_items WHERE ID = ?1", {Variant(battery)});
    // Products by name: "Батерия..." before "Лампа...".
    EXPECT_EQ(lines, (std::vector<std::string>{"Групи продукти\\Напитки|12.5|1",
                                               batteryName + "|3|2", lampName + "|7.25|2"}));
}

TEST_F(DiscountsBllTest, TheValuesOfferedAreOfTheDiscountDimensionElseOfTheProductGroups) {
    // No discount dimension is set in the demo, so the values offered are those of the product
    // groups' dimension; their count is taken straight from the database.
    Reply r = details(schema(), true);
    ASSERT_TRUE(r.success);
    ASSERT_EQ(r.bllError(), 0) << r.get("BllSqlError").toString() << logger_->lines.size();
    ASSERT_TRUE(r.rs("DimValues"));
    const int64_t groups =
        scalar(
            "SELECT COUNT(*) FROM nom_dimvalues v JOIN nom_dimensions d ON d.ID = "
            "v.Dimension_ID WHERE d.Name = 'Групи продукти'")
            .toInt64();
    EXPECT_EQ(r.rs("DimValues")->recordCount(), groups);
    EXPECT_TRUE(r.has("ItmDimensions"));
    EXPECT_FALSE(details(schema()).has("ItmDimensions"));

    // A dimension of two values is added and named in sys_settings as the discount dimension. From
    // then on, only its values are offered.
    exec(
        "INSERT INTO nom_dimensions (ID, Name) VALUES ('{D15C0000-0000-4000-8000-000000000001}', "
        "'Отстъпки')");
    for (const char* v : {"Злато", "Сребро"})
        exec(
            "INSERT INTO nom_dimvalues (ID, Dimension_ID, Name, FullName) VALUES "
            "(?2, '{D15C0000-0000-4000-8000-000000000001}', ?1, ?1)",
            {Variant(v), Variant(pelta::newGuidString())});
    exec(
        "UPDATE sys_settings SET Value = '{D15C0000-0000-4000-8000-000000000001}' WHERE Name = "
        "'DiscountDimension_ID'");
    auto values = details(schema()).rs("DimValues");
    ASSERT_TRUE(values);
    ASSERT_EQ(values->recordCount(), 2);
    values->moveFirst();
    // Злато comes first both in the order of insertion and by name.
    EXPECT_EQ(values->value("Name").toString(), "Злато");
}

TEST_F(DiscountsBllTest, CategoriesAreSetOnEverySchemaNamed) {
    exec(
        "INSERT INTO nom_discountschemas (ID, Code, Name) VALUES "
        "('{D15C0000-0000-4000-8000-000000000002}', '9', 'Втора')");
    // The rows sent carry only a key and the categories. The name is padded with spaces, and the
    // service is expected to store it trimmed.
    auto rows = pelta::makeRef<pelta::Recordset>();
    rows->appendField("ID", pelta::FieldType::Guid);
    rows->appendField("Categories", pelta::FieldType::Text, 255);
    rows->open();
    for (const std::string& key :
         {schema(), std::string("{D15C0000-0000-4000-8000-000000000002}")}) {
        rows->addNew();
        rows->setValue("ID", Variant(key));
        rows->setValue("Categories", Variant(" Търговци "));
        rows->update();
    }
    auto req = pelta::makeRef<pelta::PropertyBag>();
    req->writeProperty("MiscCategories", Variant(pelta::ObjectRef(rows)));
    Reply r = call(*admin_, "UpdNomDiscountCategories", req.get());
    ASSERT_TRUE(r.success);
    EXPECT_EQ(r.bllError(), 0);
    // Both schemas must hold the trimmed name and a set LU, although the second one was inserted
    // without LU.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM nom_discountschemas WHERE Categories = 'Търговци' AND "
                     "LU IS NOT NULL")
                  .toInt64(),
              2);
}

TEST_F(DiscountsBllTest, ASchemaAProgrammeLeadsToIsNotDeleted) {
    const std::string s = schema();
    const std::string loy = id("SELECT ID FROM nom_bonuses WHERE Code = 'LOY'");
    // A range of the loyalty programme whose Discount_ID points at the schema is what makes the
    // schema a programme's target.
    exec(
        "INSERT INTO nom_bonusranges (ID, Bonus_ID, SeqNo, FromPoints, Discount_ID) VALUES "
        "('{D15C0000-0000-4000-8000-000000000003}', ?1, 1, 0, ?2)",
        {Variant(loy), Variant(s)});
    auto req = pelta::makeRef<pelta::PropertyBag>();
    req->writeProperty("ID", Variant(s));
    Reply r = call(*admin_, "DelNomDiscounts", req.get());
    // The refusal is 19, and the schema row stays.
    EXPECT_EQ(r.bllError(), 19);
    EXPECT_EQ(
        scalar("SELECT COUNT(*) FROM nom_discountschemas WHERE ID = ?1", {Variant(s)}).toInt64(),
        1);

    // Without the range the schema goes with its rows.
    exec("DELETE FROM nom_bonusranges");
    // Once no range points at it, the delete also removes the schema's product rows.
    r = call(*admin_, "DelNomDiscounts", req.get());
    EXPECT_EQ(r.bllError(), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM nom_discountitems WHERE Schema_ID = ?1", {Variant(s)})
                  .toInt64(),
              0);
}

TEST_F(DiscountsBllTest, AVoucherCodeIsOncePerPartnerInTheDatabase) {
    const std::string vou = id("SELECT ID FROM nom_bonuses WHERE Code = 'VOU'");
    const std::string partner = id("SELECT ID FROM nom_contragents WHERE Code = '3'");
    // Each call inserts a voucher with the same code 'V-1' for the given partner, or for none when
    // the partner is null. It returns 1 when the row with that key was written.
    auto voucher = [&](const std::string& key, const Variant& cg) {
        exec("INSERT INTO nom_bonusvouchers (ID, Bonus_ID, Code, Cg_ID) VALUES (?1, ?2, 'V-1', ?3)",
             {Variant(key), Variant(vou), cg});
        return scalar("SELECT COUNT(*) FROM nom_bonusvouchers WHERE ID = ?1", {Variant(key)})
            .toInt64();
    };
    EXPECT_EQ(voucher("{D15C0000-0000-4000-8000-000000000011}", Variant::null()), 1);
    // A second voucher with no partner throws as well, so the rule covers a missing partner, not
    // only equal partner keys.
    EXPECT_THROW(voucher("{D15C0000-0000-4000-8000-000000000012}", Variant::null()), pelta::Error)
        << "a second voucher of no partner";
    // The same code for a real partner is accepted next to the one with no partner: the code is
    // unique per partner, not across the whole table.
    EXPECT_EQ(voucher("{D15C0000-0000-4000-8000-000000000013}", Variant(partner)), 1);
    EXPECT_THROW(voucher("{D15C0000-0000-4000-8000-000000000014}", Variant(partner)), pelta::Error);
}

TEST_F(DiscountsBllTest, ThePartnersListReadsTheNamesSavedHere) {
    auto req = pelta::makeRef<pelta::PropertyBag>();
    const std::string key = schema();
    Reply d = details(key);
    auto head = d.rs("Head");
    head->moveFirst();
    // The name is changed in the head the details call returned, then sent back through the
    // editor's save.
    head->setValue("Name", Variant("Верни клиенти"));
    head->update();
    auto save = pelta::makeRef<pelta::PropertyBag>();
    save->writeProperty("ID", Variant(key));
    save->writeProperty("Head", Variant(pelta::ObjectRef(head)));
    // NeedList asks for the saved schema's row as the list shows it, returned in ListResult.
    save->writeProperty("NeedList", Variant("ctxDiscounts"));
    Reply saved = call(*admin_, "UpdNomDiscountsDetails", save.get());
    ASSERT_TRUE(saved.success);
    ASSERT_EQ(saved.bllError(), 0);
    auto row = saved.rs("ListResult");
    ASSERT_TRUE(row);
    row->moveFirst();
    EXPECT_EQ(row->value("Name").toString(), "Верни клиенти");

    Reply partners = call(*admin_, "GetNomContragents", req.get());
    ASSERT_TRUE(partners.success);
    auto list = partners.rs("List");
    // The partners' list must show the new name on exactly the partners whose Disc_ID is this
    // schema.
    list->setFilter("DiscountName = 'Верни клиенти'");
    EXPECT_EQ(list->recordCount(),
              scalar("SELECT COUNT(*) FROM nom_contragents WHERE Disc_ID = ?1", {Variant(key)})
                  .toInt64());
    // A count above zero keeps the check from passing as zero equals zero.
    EXPECT_GT(list->recordCount(), 0);
}

}  // namespace
}  // namespace bll_test

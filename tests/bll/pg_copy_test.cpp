// A demo database file copied into a new server database: every table holds
// the same rows, texts and bytes that COPY's format must escape arrive whole,
// the service reads the same lists from both, and the server keeps its keys,
// unique rules, links and the order of new rows afterwards. On the server
// named by PELTA_TEST_PG; skipped without one.
#include "bll/store/pg_copy.h"
#include "items_support.h"

namespace bll_test {
namespace {

using pelta::bll::Connection;

class PgCopyTest : public ItemDetailsBllTest {
protected:
    void SetUp() override {
        const char* server = std::getenv("PELTA_TEST_PG");
        if (!server || !*server) GTEST_SKIP() << "PELTA_TEST_PG names no server";
        server_ = server;
        ItemDetailsBllTest::SetUp();
        auto admin = pelta::bll::openPostgres(server_);
        admin->execute("DROP DATABASE IF EXISTS " + serverDatabaseName() + " WITH (FORCE)");
        admin->execute("CREATE DATABASE " + serverDatabaseName());
        url_ = serverDatabaseUrl(server_, serverDatabaseName());
    }
    void TearDown() override {
        if (server_.empty()) return;
        onServer_.reset();
        ItemDetailsBllTest::TearDown();  // drops the server's database
    }
    // The file is the test's own database; the server gets the copy.
    std::string testServer() const override { return {}; }

    int64_t copied(const std::string& table) {
        if (copied_.empty()) copied_ = pelta::bll::copyToServer(path_, url_);
        for (const auto& [name, rows] : copied_)
            if (name == table) return rows;
        return -1;
    }
    Connection& server() {
        if (!onServer_) onServer_ = Connection::open(url_, "admin");
        return *onServer_;
    }
    static Reply details(Connection& c, const std::string& id) {
        pelta::PropertyBag request;
        request.writeProperty("ID", Variant(id));
        request.writeProperty("Referentials", Variant(false));
        return call(c, "GetNomItemsDetails", &request);
    }
    // Every row and field of two sets, compared as the form compares them.
    static void expectSameRows(pelta::Recordset& a, pelta::Recordset& b, const std::string& set) {
        ASSERT_EQ(a.recordCount(), b.recordCount()) << set;
        ASSERT_EQ(a.fieldCount(), b.fieldCount()) << set;
        if (a.recordCount() == 0) return;
        a.moveFirst();
        b.moveFirst();
        for (int row = 0; !a.eof(); ++row, a.moveNext(), b.moveNext())
            for (size_t f = 0; f < a.fieldCount(); ++f)
                EXPECT_TRUE(same(a.value(f), b.value(f)))
                    << set << " row " << row << " " << a.fieldDef(f).name << ": "
                    << a.value(f).toString() << " / " << b.value(f).toString();
    }

    std::string server_, url_;
    std::vector<std::pair<std::string, int64_t>> copied_;
    Ref<Connection> onServer_;
};

TEST_F(PgCopyTest, EveryTableArrivesWholeAndTheServiceReadsTheSameFromBoth) {
    // What COPY's text format must escape, and bytes of every kind.
    const std::string name = "Кабел\t3×2,5\nмед \\N \\ \"ПВ-А\"\r";
    const std::string item = itemId("0000003");
    auto& file = admin_->database();
    auto st = file.prepare("UPDATE nom_items SET Name = ?1 WHERE ID = ?2");
    st->bindText(1, name);
    st->bindText(2, item);
    st->step();
    const pelta::Bytes config = {0x00, 0x09, 0x0A, 0x5C, 0x4E, 0xFF};
    const std::string partner =
        scalar("SELECT ID FROM nom_contragents WHERE Code = '4'").toString();
    st = file.prepare("UPDATE nom_contragents SET ServiceConfig = ?1 WHERE ID = ?2");
    st->bind(1, Variant(config));
    st->bindText(2, partner);
    st->step();
    // A price of eight decimals, as the file keeps it: scaled by 10^8.
    file.execute("UPDATE nom_prices SET BasePrice = 1234567890123 WHERE Itm_ID = '" + item + "'");
    st.reset();

    EXPECT_EQ(copied("nom_items"), 40);
    EXPECT_EQ(copied("nom_contragents"), 40);
    EXPECT_EQ(dump(url_), dump(path_));

    Reply there = details(server(), item);
    EXPECT_EQ(there.rs("Head")->value("Name"), Variant(name));
    auto prices = there.rs("PriceList");
    ASSERT_GT(prices->recordCount(), 0);
    EXPECT_EQ(prices->value("BasePrice").toDecimal(), D("12345.67890123"));
    auto db =
        server().database().prepare("SELECT ServiceConfig FROM nom_contragents WHERE ID = ?1");
    db->bindText(1, partner);
    ASSERT_TRUE(db->step());
    EXPECT_EQ(db->value(0), Variant(config));
    db.reset();

    // The lists and an item's form read the same from either engine.
    Reply here = details(*admin_, item);
    for (const char* set : kSets)
        expectSameRows(*here.rs(set), *there.rs(set), set);
    for (const char* list : {"GetNomItems", "GetNomContragents"}) {
        Reply a = call(*admin_, list), b = call(server(), list);
        ASSERT_TRUE(a.success && b.success) << list;
        expectSameRows(*a.rs("List"), *b.rs("List"), list);
    }
}

TEST_F(PgCopyTest, TheServerKeepsItsRulesAndNumbersNewRowsAfterTheCopied) {
    ASSERT_EQ(copied("nom_items"), 40);
    const std::string measure =
        scalar("SELECT Measure_ID FROM nom_items WHERE Code = '0000001'").toString();
    auto add = [&](const std::string& name, const std::string& code) {
        Reply r = details(server(), "");
        auto head = r.rs("Head");
        head->addNew();
        head->setValue("Name", Variant(name));
        head->setValue("Code", code.empty() ? Variant() : Variant(code));
        head->setValue("Measure_ID", Variant(measure));
        head->update();
        return call(server(), "UpdNomItemsDetails", saveOf(r, "").get());
    };
    // A new item's empty code follows the highest copied, and the new row
    // comes after every copied one.
    ASSERT_EQ(add("Нов след копието", "").bllError(), 0);
    auto& db = server().database();
    auto last = db.prepare("SELECT Code, Name FROM nom_items ORDER BY rowid DESC LIMIT 1");
    ASSERT_TRUE(last->step());
    EXPECT_EQ(last->text(0), "41");
    EXPECT_EQ(last->text(1), "Нов след копието");
    last.reset();
    // A code another item holds is refused.
    EXPECT_EQ(add("Друго име", "0000005").bllError(), 10);
    // A row naming no item is refused by the link made again.
    try {
        db.execute(
            "INSERT INTO nom_itemsbarcodes (ID, Itm_ID, BarCode) VALUES "
            "('{00000000-0000-0000-0000-000000000001}', '{00000000-0000-0000-0000-0000000000FF}', "
            "'123')");
        ADD_FAILURE() << "a barcode of no item was written";
    } catch (const pelta::bll::DbError& e) {
        EXPECT_EQ(e.failure(), pelta::bll::DbFailure::ForeignKey) << e.description();
    }
}

TEST_F(PgCopyTest, OnlyANewDatabaseIsCopiedInto) {
    ASSERT_EQ(copied("nom_items"), 40);
    admin_->database().execute("DELETE FROM nom_itemsbarcodes");
    try {
        pelta::bll::copyToServer(path_, url_);
        ADD_FAILURE() << "copied over a database that holds tables";
    } catch (const pelta::Error& e) {
        EXPECT_NE(e.description().find("holds tables already"), std::string::npos)
            << e.description();
    }
    auto st = server().database().prepare("SELECT COUNT(*) FROM nom_itemsbarcodes");
    ASSERT_TRUE(st->step());
    EXPECT_GT(st->int64(0), 0);
}

}  // namespace
}  // namespace bll_test

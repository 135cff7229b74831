// The connection itself: dispatch, failures, rights, application parameters,
// migrations and the demo generator.
#include "tests/bll/bll_support.h"

#include "platform/automation/guid.h"

namespace bll_test {
namespace {

using pelta::PropertyBag;

class ServiceTest : public BllTest {};

TEST_F(ServiceTest, UnknownOperationFailsAndIsLogged) {
    Reply r = call(*admin_, "GetNomNothing");
    EXPECT_FALSE(r.success);
    EXPECT_EQ(r.bag->count(), 0u);
    ASSERT_EQ(logger_->lines.size(), 1u);
    EXPECT_NE(logger_->lines[0].find("GetNomNothing"), std::string::npos);
}

TEST_F(ServiceTest, MalformedRequestOrMissingHeadFailsWithoutWriting) {
    const std::string before = dump(path_);
    pelta::Bytes garbage = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    pelta::Bytes response = {42};
    EXPECT_FALSE(admin_->call("GetNomCurrRatiosDetails", garbage, response));
    EXPECT_TRUE(response.empty());

    PropertyBag noHead;
    noHead.writeProperty("NeedList", Variant("ctxRatios"));
    EXPECT_FALSE(call(*admin_, "UpdNomCurrRatiosDetails", &noHead).success);
    EXPECT_EQ(logger_->lines.size(), 2u);
    EXPECT_EQ(dump(path_), before);
}

TEST_F(ServiceTest, RightsAreTheUnionOfTheUsersGroups) {
    PropertyBag req;
    req.writeProperty("Screen", Variant("ctxRatios"));
    Reply admin = call(*admin_, "GetUserRights", &req);
    ASSERT_TRUE(admin.success);
    EXPECT_EQ(admin.get("Rights").toLong(), pelta::bll::rights::All);

    auto op = pelta::bll::Connection::open(path_, "operator", logger_);
    EXPECT_EQ(call(*op, "GetUserRights", &req).get("Rights").toLong(), 4);

    // A second group adds its rights to the first.
    auto& db = admin_->database();
    db.execute(
        "INSERT INTO sec_groups (ID, Name) VALUES ('{11111111-1111-4111-8111-111111111111}', "
        "'Editors');"
        "INSERT INTO sec_grouprights (Group_ID, Screen, Rights) VALUES "
        "('{11111111-1111-4111-8111-111111111111}', 'ctxRatios', 24);");
    auto st = db.prepare(
        "INSERT INTO sec_usergroups (User_ID, Group_ID) VALUES (?1, "
        "'{11111111-1111-4111-8111-111111111111}')");
    st->bind(1, Variant(op->CurrentUserID()));
    st->step();
    EXPECT_EQ(call(*op, "GetUserRights", &req).get("Rights").toLong(), 4 | 8 | 16);
    EXPECT_EQ(op->userRights("ctxItems"), 0);

    PropertyBag other;
    other.writeProperty("Screen", Variant("ctxSomethingElse"));
    EXPECT_EQ(call(*op, "GetUserRights", &other).get("Rights").toLong(), 0);
}

TEST_F(ServiceTest, ConnectionKnowsItsUserAndParameters) {
    EXPECT_EQ(admin_->CurrentUserName(), "admin");
    EXPECT_TRUE(pelta::Guid::parse(admin_->CurrentUserID()));
    EXPECT_THROW(pelta::bll::Connection::open(path_, "nobody", logger_), pelta::Error);

    auto params = admin_->AppParameters();
    auto def = params->Item("DefCurrency_ID");
    ASSERT_TRUE(def);
    EXPECT_EQ(def->Value().toString(), currencyId("BGN"));
    auto scale = params->Item("DefVatPriceScale");
    ASSERT_TRUE(scale);
    EXPECT_EQ(scale->Value().type(), pelta::VarType::Long);
    EXPECT_EQ(scale->Value().toLong(), 2);
    // The demo's retail price-list type is the default one.
    EXPECT_TRUE(pelta::Guid::parse(params->Item("DefPriceList_ID")->Value().toString()));
    EXPECT_FALSE(params->Item("NoSuchParameter"));
    // Late bound, as a script would read it.
    Variant name("DefItmDimensionName");
    Variant item = pelta::callByName(params.get(), "Item", std::span(&name, 1));
    EXPECT_FALSE(pelta::getProperty(item.object(), "Value").toString().empty());
}

TEST_F(ServiceTest, MigrationsRunOnceAndANewerDatabaseIsRefused) {
    auto db = pelta::bll::openDatabase(path_);
    // Each once (numbers kept for other branches may be missing here).
    auto st =
        db->prepare("SELECT COUNT(*), COUNT(DISTINCT Version), MAX(Version) FROM sys_migrations");
    ASSERT_TRUE(st->step());
    EXPECT_EQ(st->int64(0), st->int64(1));
    EXPECT_EQ(st->int64(2), pelta::bll::schemaVersion());
    st.reset();
    db->execute("INSERT INTO sys_migrations VALUES (999, 'from the future', 0)");
    db.reset();
    EXPECT_THROW(pelta::bll::openDatabase(path_), pelta::Error);
}

TEST_F(ServiceTest, DatabaseEnforcesForeignKeysAndUsesWal) {
    auto& db = admin_->database();
    if (!db.onServer()) {
        // A file is opened with its foreign keys on and the WAL journal; a
        // server enforces its foreign keys always.
        auto fk = db.prepare("PRAGMA foreign_keys");
        ASSERT_TRUE(fk->step());
        EXPECT_EQ(fk->int64(0), 1);
        auto wal = db.prepare("PRAGMA journal_mode");
        ASSERT_TRUE(wal->step());
        EXPECT_EQ(wal->text(0), "wal");
    }
    const char* orphan = "INSERT INTO nom_currratios (ID, Date, Pr_ID) VALUES ('{X}', 1, '{Y}')";
    try {
        db.execute(orphan);
        ADD_FAILURE() << "a rate of no bank was written";
    } catch (const pelta::bll::DbError& e) {
        EXPECT_EQ(e.failure(), pelta::bll::DbFailure::ForeignKey);
    }
    // Deferred, the reference is still checked when the transaction ends.
    db.begin(true);
    db.deferForeignKeys();
    db.execute(orphan);
    EXPECT_THROW(db.commit(), pelta::bll::DbError);
    db.rollback();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM nom_currratios WHERE ID = '{X}'").toLong(), 0);
}

TEST_F(ServiceTest, DemoDataIsDeterministic) {
    pelta::bll::DemoOptions o;
    o.banks = 2;
    o.rateDays = 3;
    o.currenciesPerRate = 3;
    std::string other = (dir_ / "again.db").string();
    pelta::bll::createDemoDatabase(other, o);
    // Everything but the time the migrations ran and the revisions of the
    // lists, which are random.
    auto strip = [](std::string d) {
        for (const char* table : {"[sys_migrations]", "[sys_revisions]"}) {
            size_t a = d.find(table);
            if (a == std::string::npos) continue;
            size_t b = d.find('[', a + 1);
            d.erase(a, b == std::string::npos ? std::string::npos : b - a);
        }
        return d;
    };
    EXPECT_EQ(strip(dump(other)), strip(dump(path_)));
    EXPECT_THROW(pelta::bll::createDemoDatabase(other, o), pelta::Error);

    auto op = pelta::bll::Connection::open(path_, "operator", logger_);
    EXPECT_EQ(op->CurrentUserName(), "operator");
}

}  // namespace
}  // namespace bll_test

namespace bll_test {
namespace {

// A write the database cannot take is a refusal the library can tell the
// user about, not a bare failure: locked by another process past the wait,
// or open for reading only. Nothing is written either way.
TEST_F(ServiceTest, ADatabaseThatCannotBeWrittenAnswersItsOwnRefusal) {
    PropertyBag del;
    del.writeProperty("ID", Variant(scalar("SELECT ID FROM nom_currratios LIMIT 1").toString()));
    const int64_t rates = scalar("SELECT COUNT(*) FROM nom_currratios").toLong();

    // The engine's own settings for the wait and for reading only, and its
    // own words for the refusals.
    auto& db = admin_->database();
    const bool server = db.onServer();
    auto other = pelta::bll::openDatabase(path_);
    other->begin(true);  // another process holds the write lock
    db.execute(server ? "SET lock_timeout = 50" : "PRAGMA busy_timeout = 50");
    Reply locked = call(*admin_, "DelNomCurrRatios", &del);
    ASSERT_TRUE(locked.success);
    EXPECT_EQ(locked.bllError(), 9001);
    EXPECT_NE(locked.get("BllSqlError").toString().find(server ? "lock timeout" : "locked"),
              std::string::npos);
    other->rollback();

    db.execute(server ? "SET default_transaction_read_only = on" : "PRAGMA query_only = 1");
    Reply readOnly = call(*admin_, "DelNomCurrRatios", &del);
    ASSERT_TRUE(readOnly.success);
    EXPECT_EQ(readOnly.bllError(), 9002);
    EXPECT_NE(readOnly.get("BllSqlError").toString().find(server ? "read-only" : "readonly"),
              std::string::npos);
    db.execute(server ? "SET default_transaction_read_only = off" : "PRAGMA query_only = 0");

    EXPECT_EQ(scalar("SELECT COUNT(*) FROM nom_currratios").toLong(), rates);
    EXPECT_EQ(call(*admin_, "DelNomCurrRatios", &del).bllError(), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM nom_currratios").toLong(), rates - 1);
}

}  // namespace
}  // namespace bll_test

// The PostgreSQL engine: the dialect rewriting on its own, and, when a test
// server is given in PELTA_TEST_PG, the engine against a fresh database of it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <thread>

#include "bll/service.h"
#include "bll/store/database.h"
#include "bll/store/pg_dialect.h"

namespace {

using pelta::Variant;
using pelta::bll::ColumnType;
using pelta::bll::Database;
using pelta::bll::DbError;
using pelta::bll::DbFailure;
namespace pg = pelta::bll::pg;

// Bare ? marks are numbered on from the numbered ones: after ?2, a bare ? becomes $3, and
// parameters reports 3. A ? inside single quotes, double quotes or a -- comment is kept as
// written.
TEST(PgDialect, ParametersAreNumberedAndQuotedTextIsLeftAlone) {
    pg::Rewritten r = pg::rewrite("SELECT 'a?1' FROM t WHERE a = ?2 AND b = ? AND c = \"?\"");
    EXPECT_EQ(r.sql, "SELECT 'a?1' FROM t WHERE a = $2 AND b = $3 AND c = \"?\"");
    EXPECT_EQ(r.parameters, 3);
    EXPECT_EQ(pg::rewrite("UPDATE t SET a = ? WHERE b = ? -- ?\n").sql,
              "UPDATE t SET a = $1 WHERE b = $2 -- ?\n");
}

// The conflict clause goes at the end of the statement, not where OR IGNORE stood.
TEST(PgDialect, InsertOrIgnoreBecomesOnConflictDoNothing) {
    EXPECT_EQ(pg::rewrite("INSERT OR IGNORE INTO s (Name) VALUES ('x')").sql,
              "INSERT INTO s (Name) VALUES ('x') ON CONFLICT DO NOTHING");
}

// Each pattern is anchored with ^ and $. * becomes .*, ? becomes ., a literal . is escaped, a
// bracket class is kept, and NOT GLOB becomes !~.
TEST(PgDialect, GlobPatternsBecomeWholeTextExpressions) {
    EXPECT_EQ(pg::rewrite("SELECT 1 WHERE c NOT GLOB '*[^0-9]*' AND c GLOB 'a?.b*'").sql,
              "SELECT 1 WHERE c !~ '^.*[^0-9].*$' AND c ~ '^a.\\.b.*$'");
}

TEST(PgDialect, ComparisonsAndSubqueriesTheFileEngineAllowsAreSpelledForTheServer) {
    // IS or IS NOT against anything other than the NULL keyword, whether a parameter, a column or
    // a call, becomes IS [NOT] DISTINCT FROM. Plain IS NULL and IS NOT NULL stay as they are.
    EXPECT_EQ(pg::rewrite("SELECT 1 WHERE a IS ?1 AND b IS NOT c.d AND e IS NULL AND f IS NOT "
                          "NULL AND g IS NULLIF(?2, '')")
                  .sql,
              "SELECT 1 WHERE a IS NOT DISTINCT FROM $1 AND b IS DISTINCT FROM c.d AND e IS NULL "
              "AND f IS NOT NULL AND g IS NOT DISTINCT FROM NULLIF($2, '')");
    // An unaliased subquery in FROM is given an alias. Unary plus before a column is dropped.
    EXPECT_EQ(pg::rewrite("SELECT COUNT(*) FROM (SELECT a FROM t) WHERE 1 = +x.y AND +d.z = 2").sql,
              "SELECT COUNT(*) FROM (SELECT a FROM t) AS sub5 WHERE 1 = x.y AND d.z = 2");
    // Subqueries that already have an alias are left alone, and a binary + is kept.
    EXPECT_EQ(
        pg::rewrite("SELECT 1 + a FROM (SELECT a FROM t) s JOIN (SELECT b FROM u) AS v ON 1").sql,
        "SELECT 1 + a FROM (SELECT a FROM t) s JOIN (SELECT b FROM u) AS v ON 1");
    // The file engine's choice of an index is the server's own.
    EXPECT_EQ(pg::rewrite("SELECT i.Code FROM p JOIN items i INDEXED BY ix_rows ON i.ID = p.x").sql,
              "SELECT i.Code FROM p JOIN items i  ON i.ID = p.x");
    // A character made from its code, beside a type that keeps its name.
    EXPECT_EQ(pg::rewrite("SELECT instr(char(1) || ?1, x), CAST(y AS CHAR(2)) FROM t WHERE c = "
                          "char(10)")
                  .sql,
              "SELECT instr(chr(1) || $1, x), CAST(y AS CHAR(2)) FROM t WHERE c = chr(10)");
}

// Each declared type maps to how its values are stored: GUID as VARCHAR(38), DECIMAL as BIGINT,
// DATE as DOUBLE PRECISION, BOOLEAN as SMALLINT. Every CREATE TABLE gains a rowid BIGSERIAL.
TEST(PgDialect, DeclaredTypesAreStoredAsTheirValuesAreKept) {
    pg::Rewritten r = pg::rewrite(
        "CREATE TABLE IF NOT EXISTS nom_x (\n"
        "    ID GUID NOT NULL PRIMARY KEY,\n"
        "    Price DECIMAL(18, 4) NOT NULL DEFAULT 0,\n"
        "    Made DATE, IsActive BOOLEAN DEFAULT 1,\n"
        "    Note LONGTEXT, Pic BLOB, Rate DOUBLE, Qty INTEGER,\n"
        "    Name VARCHAR(50) COLLATE NOCASE CHECK (length(Name) > 0),\n"
        "    UNIQUE (Name, Made)\n"
        ")");
    EXPECT_EQ(r.sql,
              "CREATE TABLE IF NOT EXISTS nom_x (\n"
              "    ID VARCHAR(38) NOT NULL PRIMARY KEY,\n"
              "    Price BIGINT NOT NULL DEFAULT 0,\n"
              "    Made DOUBLE PRECISION, IsActive SMALLINT DEFAULT 1,\n"
              "    Note TEXT, Pic BYTEA, Rate DOUBLE PRECISION, Qty INTEGER,\n"
              "    Name VARCHAR(50) COLLATE NOCASE CHECK (length(Name) > 0),\n"
              "    UNIQUE (Name, Made)\n"
              ", rowid BIGSERIAL)");
    // All nine columns are recorded, including Qty and Name, whose types don't change. Entries
    // follow column order, so index 1 is Price and index 8 is Name.
    ASSERT_EQ(r.declared.size(), 9u);
    EXPECT_EQ(r.declared[1].table, "nom_x");
    EXPECT_EQ(r.declared[1].column, "Price");
    // The declared spelling is kept without the space after the comma.
    EXPECT_EQ(r.declared[1].declared, "DECIMAL(18,4)");
    EXPECT_EQ(r.declared[8].declared, "VARCHAR(50)");

    // Every REFERENCES clause becomes DEFERRABLE, after any ON DELETE action. The column without a
    // REFERENCES clause is left unchanged.
    EXPECT_EQ(pg::rewrite("CREATE TABLE a (B_ID GUID REFERENCES b (ID) ON DELETE SET NULL, "
                          "C_ID GUID NOT NULL REFERENCES c, D INTEGER)")
                  .sql,
              "CREATE TABLE a (B_ID VARCHAR(38) REFERENCES b (ID) ON DELETE SET NULL DEFERRABLE, "
              "C_ID VARCHAR(38) NOT NULL REFERENCES c DEFERRABLE, D INTEGER, rowid BIGSERIAL)");

    // An added column is recorded in declared like a created one, and no rowid is appended.
    pg::Rewritten add = pg::rewrite("ALTER TABLE sec_users ADD COLUMN Born DATETIME");
    EXPECT_EQ(add.sql, "ALTER TABLE sec_users ADD COLUMN Born DOUBLE PRECISION");
    ASSERT_EQ(add.declared.size(), 1u);
    EXPECT_EQ(add.declared[0].column, "Born");
}

// Semicolons inside quotes and inside a trigger's BEGIN...END don't split. The trailing semicolon
// is dropped, and a piece that holds only blanks and a comment is left out.
TEST(PgDialect, StatementsSplitOutsideQuotesAndTriggerBodies) {
    auto parts = pg::splitStatements(
        "INSERT INTO a VALUES ('x;y');\n"
        "CREATE TRIGGER tr AFTER DELETE ON b BEGIN DELETE FROM c; DELETE FROM d; END;\n"
        "  ;-- nothing\n");
    // The second piece keeps the newline that followed the first semicolon.
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0], "INSERT INTO a VALUES ('x;y')");
    EXPECT_EQ(parts[1],
              "\nCREATE TRIGGER tr AFTER DELETE ON b BEGIN DELETE FROM c; DELETE FROM d; END");
}

TEST(PgDialect, OnlyAParametersOwnTestsForNullAreTakenForTrueToTypeItsOtherUses) {
    // Only a bare parameter's own IS NULL or IS NOT NULL test becomes TRUE. The $1 and $2 in the
    // comparisons stay, and so do the test of f || $3 and the test of column g.
    EXPECT_EQ(pg::withoutNullTests("SELECT 1 FROM t WHERE ($1 IS NULL OR d >= $1) AND ($2 IS NOT "
                                   "NULL AND e = $2) AND f || $3 IS NULL AND g IS NULL"),
              "SELECT 1 FROM t WHERE (TRUE OR d >= $1) AND (TRUE AND e = $2) AND f || $3 IS "
              "NULL AND g IS NULL");
    // The result has one entry per parameter up to the count given: index 2 for $3. '$2' inside
    // quotes is not counted, and $10 is past the count of 4.
    EXPECT_EQ(pg::parametersUsed("SELECT '$2' FROM t WHERE a = $3 AND b = $10", 4),
              (std::vector<bool>{false, false, true, false}));
}

TEST(PgDialect, AConditionOnAParameterThatMayBeNullIsSpelledForTheValueBound) {
    const std::string sql =
        pg::rewrite(
            "SELECT a FROM t WHERE t.p = ?1 AND t.c IS ?2 AND d IN (SELECT i FROM u WHERE c IS "
            "?3) ORDER BY a")
            .sql;
    // Given which parameters are null: a null ?2 turns IS into IS NULL, and a non-null ?3 turns IS
    // into =, inside the subquery too. ?1 was already an equality and is untouched.
    EXPECT_EQ(pg::withKnownNulls(sql, {false, true, false}),
              "SELECT a FROM t WHERE t.p = $1 AND t.c IS NULL AND d IN (SELECT i FROM u WHERE c "
              "= $3) ORDER BY a");
    EXPECT_EQ(pg::withKnownNulls(sql, {false, false, true}),
              "SELECT a FROM t WHERE t.p = $1 AND t.c = $2 AND d IN (SELECT i FROM u WHERE c IS "
              "NULL) ORDER BY a");
    // Where an unknown and a false differ (under NOT, in a CASE, as a
    // value), the comparison with nulls equal stays.
    const std::string kept = pg::rewrite(
                                 "SELECT c IS ?1, CASE WHEN c IS ?1 THEN 1 END FROM t WHERE NOT "
                                 "(a = 1 AND c IS ?1)")
                                 .sql;
    // In the select list, in a CASE and under NOT, the statement comes back unchanged whichever
    // way ?1 is bound.
    EXPECT_EQ(pg::withKnownNulls(kept, {false}), kept);
    EXPECT_EQ(pg::withKnownNulls(kept, {true}), kept);
}

// A fresh database on the test server, dropped at the end.
class PgEngine : public ::testing::Test {
protected:
    // The database name carries the process id, so concurrent runs don't share one. It is dropped
    // first in case an earlier run left it behind.
    void SetUp() override {
        const char* server = std::getenv("PELTA_TEST_PG");
        if (!server || !*server) GTEST_SKIP() << "no PostgreSQL test server (PELTA_TEST_PG)";
        server_ = server;
        name_ = "pelta_engine_" + std::to_string(::getpid());
        admin_ = pelta::bll::openPostgres(server_);
        admin_->execute("DROP DATABASE IF EXISTS " + name_);
        admin_->execute("CREATE DATABASE " + name_);
        db_ = open();
    }
    // admin_ is still null when SetUp skipped. db_ is closed before the drop, and WITH (FORCE)
    // ends any other sessions still attached to the database.
    void TearDown() override {
        if (!admin_) return;
        db_.reset();
        admin_->execute("DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)");
    }
    std::unique_ptr<Database> open(bool migrated = false) {
        std::string url = server_;
        size_t slash = url.find(":///");
        size_t q = url.find('?');
        url = url.substr(0, slash + 4) + name_ + (q == std::string::npos ? "" : url.substr(q));
        return migrated ? pelta::bll::openDatabase(url) : pelta::bll::openPostgres(url);
    }
    // Steps once and reads the first column of the first row.
    int64_t count(Database& db, const std::string& sql) {
        auto st = db.prepare(sql);
        st->step();
        return st->int64(0);
    }

    std::string server_, name_;
    std::unique_ptr<Database> admin_, db_;
};

TEST_F(PgEngine, ValuesComeBackAsDeclaredWithTheSchemaSpelling) {
    db_->execute(
        "CREATE TABLE nom_probe (ID GUID NOT NULL PRIMARY KEY, Price DECIMAL(18,4), "
        "Made DATE, IsActive BOOLEAN NOT NULL DEFAULT 1, Pic BLOB, Name VARCHAR(20))");
    auto ins = db_->prepare(
        "INSERT INTO nom_probe (ID, Price, Made, Pic, Name) VALUES (?1, ?2, ?3, ?4, ?5)");
    ins->bindText(1, "{00000000-0000-0000-0000-000000000001}");
    // The decimal and the date are bound with their declared types, and are read back the same way
    // below.
    ins->bind(2, Variant(*pelta::Decimal::parse("-1234.5678")),
              *ColumnType::parse("DECIMAL(18,4)"));
    ins->bind(3, Variant(pelta::Date{45000.75}), *ColumnType::parse("DATE"));
    ins->bind(4, Variant(pelta::Bytes{0, 1, 0xFE, 0xFF}));
    ins->bind(5, Variant(std::string("Ябълка")));
    ins->step();
    EXPECT_EQ(db_->changes(), 1);

    auto st = db_->prepare("SELECT * FROM nom_probe");
    ASSERT_TRUE(st->step());
    ASSERT_EQ(st->columnCount(), 6);
    EXPECT_EQ(st->columnName(1), "Price");
    EXPECT_EQ(st->columnDeclType(1), "DECIMAL(18,4)");
    EXPECT_EQ(st->columnName(3), "IsActive");
    EXPECT_EQ(st->value(1, *ColumnType::parse("DECIMAL(18,4)")).toString(), "-1234.5678");
    // A DATE keeps the whole day only.
    EXPECT_EQ(st->value(2, *ColumnType::parse("DATE")).toDate().oa, 45000.0);
    // IsActive was never bound, so this is its DEFAULT 1 read as a boolean.
    EXPECT_TRUE(st->value(3, *ColumnType::parse("BOOLEAN")).toBool());
    EXPECT_EQ(st->value(4), Variant(pelta::Bytes{0, 1, 0xFE, 0xFF}));
    EXPECT_EQ(st->text(5), "Ябълка");
    EXPECT_FALSE(st->step());

    // An alias keeps its spelling; a comparison reads as 0/1 as in SQLite.
    auto agg = db_->prepare(
        "SELECT COUNT(*) AS RowCount, SUM(Price) AS Total, 1 = 1 AS Yes "
        "FROM nom_probe WHERE ?1 IS NULL OR Name = ?1");
    // With ?1 null the condition is true, so the single row is counted.
    agg->bindNull(1);
    ASSERT_TRUE(agg->step());
    EXPECT_EQ(agg->columnName(0), "RowCount");
    EXPECT_EQ(agg->value(0), Variant::fromInt64(1));
    // SUM works on the stored form: -1234.5678 scaled by 10^4 for DECIMAL(18,4) is -12345678.
    EXPECT_EQ(agg->value(1), Variant::fromInt64(-12345678));
    EXPECT_EQ(agg->text(2), "1");
}

TEST_F(PgEngine, ConstraintFailuresAreToldApart) {
    db_->execute(
        "CREATE TABLE nom_head (ID GUID NOT NULL PRIMARY KEY, Code VARCHAR(10) NOT NULL UNIQUE);"
        "CREATE TABLE nom_line (ID GUID NOT NULL PRIMARY KEY, "
        "Head_ID GUID NOT NULL REFERENCES nom_head (ID))");
    db_->execute("INSERT INTO nom_head VALUES ('{A}', 'X1')");
    try {
        db_->execute("INSERT INTO nom_head VALUES ('{B}', 'X1')");
        FAIL() << "a second code X1 was taken";
    } catch (const DbError& e) {
        // The failure names the table and the columns of the broken unique rule.
        EXPECT_EQ(e.failure(), DbFailure::Unique);
        EXPECT_EQ(e.table(), "nom_head");
        EXPECT_EQ(e.columns(), std::vector<std::string>{"Code"});
    }
    try {
        db_->execute("INSERT INTO nom_line VALUES ('{L}', '{missing}')");
        FAIL() << "a line of no head was taken";
    } catch (const DbError& e) {
        EXPECT_EQ(e.failure(), DbFailure::ForeignKey);
    }
    // A transaction one of whose statements failed is never reported committed.
    db_->begin(true);
    EXPECT_THROW(db_->execute("INSERT INTO nom_head VALUES ('{C}', 'X1')"), DbError);
    // The insert failed inside the transaction, so commit throws. Only '{A}' remains, giving a
    // count of 1.
    EXPECT_THROW(db_->commit(), DbError);
    EXPECT_EQ(count(*db_, "SELECT COUNT(*) FROM nom_head"), 1);

    auto fks = db_->foreignKeysTo("nom_head");
    ASSERT_EQ(fks.size(), 1u);
    EXPECT_EQ(fks[0].table, "nom_line");
    EXPECT_EQ(fks[0].column, "Head_ID");
    EXPECT_EQ(fks[0].refColumn, "ID");
    auto cols = db_->columns("nom_head");
    ASSERT_EQ(cols.size(), 2u);
    EXPECT_EQ(cols[1].name, "Code");
    // columns() gives the declared spelling, not the rewritten VARCHAR storage type.
    EXPECT_EQ(cols[1].declared, "VARCHAR(10)");
    EXPECT_TRUE(cols[0].primaryKey);
}

TEST_F(PgEngine, WritersTakeTurnsAndReadersKeepTheirSnapshot) {
    db_->execute("CREATE TABLE nom_n (ID INTEGER NOT NULL PRIMARY KEY)");
    auto other = open();
    // A writing transaction holds a lock, so the other connection's begin(true) blocks until this
    // one commits.
    db_->begin(true);
    std::atomic<bool> began{false};
    std::thread second([&] {
        other->begin(true);
        began = true;
        other->execute("INSERT INTO nom_n VALUES (2)");
        other->commit();
    });
    // The second writer is seen waiting for the first one's lock.
    while (count(*admin_, "SELECT COUNT(*) FROM pg_stat_activity WHERE datname = '" + name_ +
                              "' AND wait_event_type = 'Lock'") == 0)
        std::this_thread::yield();
    EXPECT_FALSE(began);
    db_->execute("INSERT INTO nom_n VALUES (1)");
    db_->commit();
    second.join();
    // Row 1 from the first writer and row 2 from the second.
    EXPECT_EQ(count(*db_, "SELECT COUNT(*) FROM nom_n"), 2);

    // A writer waits only so long for another's lock, then is told busy.
    other->begin(true);
    // lock_timeout is set on db_'s own session, so only db_'s begin gives up after 50 ms.
    db_->execute("SET lock_timeout = 50");
    try {
        db_->begin(true);
        ADD_FAILURE() << "two writers at once";
    } catch (const DbError& e) {
        EXPECT_EQ(e.failure(), DbFailure::Busy);
    }
    // A begin that failed with Busy leaves no transaction open.
    EXPECT_FALSE(db_->inTransaction());
    other->rollback();

    // A reading transaction keeps the snapshot it started with. The other connection has rolled
    // back, so its insert of 3 commits at once, yet this transaction still counts 2 until it
    // commits.
    db_->begin(false);
    EXPECT_EQ(count(*db_, "SELECT COUNT(*) FROM nom_n"), 2);
    other->execute("INSERT INTO nom_n VALUES (3)");
    EXPECT_EQ(count(*db_, "SELECT COUNT(*) FROM nom_n"), 2);
    db_->commit();
    EXPECT_EQ(count(*db_, "SELECT COUNT(*) FROM nom_n"), 3);
}

TEST_F(PgEngine, AStatementThatCannotBePreparedLeavesTheTransactionUsable) {
    db_->execute("CREATE TABLE nom_n (ID INTEGER NOT NULL PRIMARY KEY, Name VARCHAR(10))");
    db_->begin(true);
    db_->execute("INSERT INTO nom_n VALUES (1, 'a')");
    // The error appears at step or columnCount, not at prepare. The insert of 1 and the open
    // transaction both survive it.
    EXPECT_THROW(db_->prepare("SELECT Missing FROM nom_n")->step(), DbError);
    auto bad = db_->prepare("UPDATE nom_n SET Missing = 1");
    EXPECT_THROW(bad->columnCount(), DbError);
    // Told its columns before its first step, as a recordset is read.
    auto read = db_->prepare("SELECT ID FROM nom_n WHERE ?1 IS NULL OR Name = ?1");
    read->bindNull(1);
    // columnCount works before the first step, with the parameter bound null.
    EXPECT_EQ(read->columnCount(), 1);
    EXPECT_TRUE(read->step());
    EXPECT_FALSE(read->step());
    db_->execute("INSERT INTO nom_n VALUES (2, 'b')");
    db_->commit();
    EXPECT_EQ(count(*db_, "SELECT COUNT(*) FROM nom_n"), 2);
}

TEST_F(PgEngine, AnOptionalParameterTakesTheTypeOfWhatItIsComparedWith) {
    db_->execute(
        "CREATE TABLE nom_d (ID INTEGER NOT NULL PRIMARY KEY, Made DATE, Qty INTEGER, "
        "Name VARCHAR(10));"
        "INSERT INTO nom_d VALUES (1, 45000, 3, 'a'), (2, 45010, 7, 'b'), (3, 45020, 9, 'b')");
    db_->begin(true);
    auto st = db_->prepare(
        "SELECT COUNT(*) FROM nom_d WHERE (? IS NULL OR Made >= ?1) AND (?2 IS NULL OR Made < ?2 "
        "+ 1) AND (?3 IS NULL OR Qty > ?3) AND (?4 IS NULL OR Name = ?4)");
    auto run = [&](const Variant& from, const Variant& to, const Variant& qty,
                   const Variant& name) {
        // The same statement is reset and rebound with a different pattern of nulls for each run.
        st->reset();
        st->bind(1, from);
        st->bind(2, to);
        st->bind(3, qty);
        st->bind(4, name);
        EXPECT_EQ(st->columnCount(), 1);
        EXPECT_TRUE(st->step());
        return st->int64(0);
    };
    const Variant none = Variant::null();
    EXPECT_EQ(run(none, none, none, none), 3);
    // Rows made on or after 45005.5 are 45010 and 45020, so the count is 2.
    EXPECT_EQ(run(Variant(pelta::Date{45005.5}), none, none, none), 2);
    // ?2 + 1 makes the bound 45011, which leaves 45000 and 45010, so the count is 2.
    EXPECT_EQ(run(none, Variant(pelta::Date{45010.0}), none, none), 2);
    // Qty above 5 and Name 'b' match rows 2 (7) and 3 (9).
    EXPECT_EQ(run(none, none, Variant(int32_t{5}), Variant(std::string("b"))), 2);
    EXPECT_EQ(run(none, none, none, Variant(std::string("a"))), 1);
    // A parameter bound but not named, as the file engine allows.
    auto unused = db_->prepare("SELECT Name FROM nom_d WHERE ID = ?2");
    // ?1 is bound but never appears in the SQL. ID = 3 finds 'b'.
    unused->bindNull(1);
    unused->bindInt64(2, 3);
    ASSERT_TRUE(unused->step());
    EXPECT_EQ(unused->text(0), "b");
    // The transaction went on through every shape of the statement.
    db_->execute("INSERT INTO nom_d VALUES (4, 45030, 1, 'c')");
    db_->commit();
    EXPECT_EQ(count(*db_, "SELECT COUNT(*) FROM nom_d"), 4);
}

TEST_F(PgEngine, TheWholeSchemaIsBuiltByItsMigrations) {
    auto db = open(true);
    // The highest recorded migration equals schemaVersion().
    EXPECT_EQ(count(*db, "SELECT MAX(Version) FROM sys_migrations"), pelta::bll::schemaVersion());
    // The administrators' group and user every database starts with.
    EXPECT_EQ(count(*db, "SELECT COUNT(*) FROM sec_users WHERE Name = 'admin'"), 1);
    auto cols = db->columns("nom_items");
    ASSERT_FALSE(cols.empty());
    EXPECT_EQ(cols[0].name, "ID");
    // The declared spelling GUID comes back, not the VARCHAR(38) it is stored as.
    EXPECT_EQ(cols[0].declared, "GUID");
}

}  // namespace

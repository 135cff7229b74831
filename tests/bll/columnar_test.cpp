// Rows of a query written straight into the byte form: the same bytes as the
// ordinary reader's recordset saved, for every kind of column, Nulls, empty
// texts and Cyrillic, over a real SQLite file.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "bll/store/columnar.h"
#include "bll/store/database.h"
#include "bll/store/reads.h"
#include "platform/data/recordset.h"

namespace {

using pelta::Variant;

constexpr const char* kSelect = "SELECT *, Price * 2 AS Twice FROM t ORDER BY rowid";

class ColumnarTest : public ::testing::Test {
protected:
    void SetUp() override {
        path_ = std::filesystem::temp_directory_path() /
                ("pelta_columnar_" + std::to_string(::getpid()) + ".db");
        std::filesystem::remove(path_);
        db_ = pelta::bll::openSqlite(path_.string());
        db_->execute(
            "CREATE TABLE t (ID GUID, Code VARCHAR(10), Name TEXT, Note LONGTEXT, Qty INTEGER, "
            "IsActive BOOLEAN, Day DATE, Stamp DATETIME, Price DECIMAL(18,4), Weight DOUBLE, "
            "Pic BLOB)");
    }
    void TearDown() override {
        db_.reset();
        for (const char* suffix : {"", "-wal", "-shm"})
            std::filesystem::remove(path_.string() + suffix);
    }

    // One row; a Null Variant leaves the column Null.
    void insert(std::initializer_list<Variant> values) {
        static const char* kTypes[] = {"GUID",          "VARCHAR(10)", "TEXT", "LONGTEXT",
                                       "INTEGER",       "BOOLEAN",     "DATE", "DATETIME",
                                       "DECIMAL(18,4)", "DOUBLE",      "BLOB"};
        auto st =
            db_->prepare("INSERT INTO t VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)");
        int i = 0;
        for (const Variant& v : values) {
            st->bind(i + 1, v, pelta::bll::ColumnType::parse(kTypes[i]).value());
            ++i;
        }
        st->step();
    }

    pelta::Bytes columnarBytes(std::span<const pelta::FieldDef> fields) {
        auto rows = pelta::bll::ColumnarRows::read(*db_, kSelect, {}, fields);
        pelta::Bytes b;
        pelta::ByteWriter w(b);
        rows->persist(w);
        return b;
    }

    // Rows of the keys a (two units), b and c and one of no key, by
    // quantity 1 to 5; side rows of a (two by rank in M, one in K), of b
    // (no label) and of no key.
    void keyedRowsAndSide() {
        const char* a = "{6A1F0C2E-5B7D-4E21-9C3A-0F4B8D2E7A11}";
        const char* b = "{0B9E3D5A-1C2F-4A6B-8D7E-3F5A9C1B2E40}";
        const char* c = "{00000000-0000-0000-0000-000000000003}";
        db_->execute(std::string("INSERT INTO t (ID, Code, Name, Qty) VALUES ('") + a +
                     "', 'M', 'own 1', 1), ('" + b + "', 'M', 'own 2', 2), ('" + a +
                     "', 'K', 'own 3', 3), ('" + c +
                     "', 'M', 'own 4', 4), (NULL, 'M', 'own 5', 5)");
        db_->execute(
            "CREATE TABLE side (Key GUID, Unit VARCHAR(10), Label TEXT, Amount DECIMAL(18,4), "
            "Rank INTEGER)");
        // Amounts scaled by 10^4, as the engines keep decimals.
        db_->execute(std::string("INSERT INTO side VALUES ('") + a +
                     "', 'M', 'second', 25000, 2), ('" + a + "', 'M', 'first', 12500, 1), ('" + b +
                     "', 'M', NULL, 70000, 1), ('" + a +
                     "', 'K', 'other unit', 30000, 3), (NULL, 'M', 'no key', 90000, 1)");
    }

    std::filesystem::path path_;
    std::unique_ptr<pelta::bll::Database> db_;
};

TEST_F(ColumnarTest, WritesTheBytesTheRecordsetOfTheSameRowsSaves) {
    const Variant null = Variant::null();
    insert({Variant("{6A1F0C2E-5B7D-4E21-9C3A-0F4B8D2E7A11}"), Variant("A-1"),
            Variant("Мляко прясно 3%"), Variant("Бележка за доставка"), Variant(12), Variant(true),
            Variant(pelta::makeDate(2024, 3, 5)), Variant(pelta::makeDate(2024, 3, 5, 14, 30, 0)),
            Variant(*pelta::Decimal::parse("12.3456")), Variant(0.25),
            Variant(pelta::Bytes{1, 2, 3})});
    insert({Variant("{0B9E3D5A-1C2F-4A6B-8D7E-3F5A9C1B2E40}"), null, null, null, null, null, null,
            null, null, null, null});
    insert({Variant("{00000000-0000-0000-0000-000000000003}"), Variant(""), Variant(""),
            Variant(""), Variant(0), Variant(false), Variant(pelta::makeDate(1999, 12, 31)),
            Variant(pelta::makeDate(2000, 1, 1)), Variant(*pelta::Decimal::parse("-0.5")),
            Variant(-1.5), Variant(pelta::Bytes{0})});
    // Past 64 rows the null bitmaps take a second word; every other name Null.
    for (int i = 4; i <= 70; ++i)
        insert({Variant("{00000000-0000-0000-0000-0000000000" + std::to_string(10 + i) + "}"),
                Variant("R" + std::to_string(i)),
                i % 2 ? Variant("Ред " + std::to_string(i)) : null, null, Variant(i), null, null,
                null, Variant(pelta::Decimal(i)), null, null});

    const pelta::FieldDef fields[] = {pelta::bll::decimalField("Twice", 18, 4)};
    const pelta::Bytes bytes = columnarBytes(fields);
    EXPECT_EQ(bytes, pelta::bll::readRecordset(*db_, kSelect, {}, fields)->save());

    // What a client reads from them.
    auto rs = pelta::Recordset::load(bytes);
    ASSERT_EQ(rs->recordCount(), 70);
    ASSERT_EQ(rs->fieldCount(), 12u);
    EXPECT_EQ(rs->fieldDef(1).type, pelta::FieldType::Text);
    EXPECT_EQ(rs->fieldDef(1).definedSize, 10u);
    EXPECT_EQ(rs->fieldDef(8).type, pelta::FieldType::Decimal);
    rs->moveFirst();
    EXPECT_EQ(rs->value("Name").str(), "Мляко прясно 3%");
    EXPECT_EQ(rs->value("Price").toString(), "12.3456");
    EXPECT_EQ(rs->value("Twice").toString(), "24.6912");
    EXPECT_EQ(rs->value("Day").toDate().oa, pelta::makeDate(2024, 3, 5).oa);
    EXPECT_EQ(rs->value("Pic").bytes(), (pelta::Bytes{1, 2, 3}));
    rs->moveNext();
    for (size_t f = 1; f < rs->fieldCount(); ++f)
        EXPECT_TRUE(rs->value(f).isNull()) << rs->fieldDef(f).name;
    rs->moveNext();
    EXPECT_EQ(rs->value("Name"), Variant(""));
    EXPECT_EQ(rs->value("IsActive"), Variant(false));
    EXPECT_EQ(rs->value("Price").toString(), "-0.5");
    ASSERT_TRUE(rs->find("Code = 'R69'"));
    EXPECT_EQ(rs->value("Name").str(), "Ред 69");
    rs->moveNext();
    EXPECT_TRUE(rs->value("Name").isNull());
    EXPECT_EQ(rs->value("Qty").toLong(), 70);
}

TEST_F(ColumnarTest, KeysRepeatedRowAfterRowAreEachTheirOwn) {
    const char* a = "{6A1F0C2E-5B7D-4E21-9C3A-0F4B8D2E7A11}";
    const char* b = "{0B9E3D5A-1C2F-4A6B-8D7E-3F5A9C1B2E40}";
    for (const auto& [key, code] : std::initializer_list<std::pair<const char*, const char*>>{
             {a, "1"}, {a, "2"}, {"6a1f0c2e-5b7d-4e21-9c3a-0f4b8d2e7a11", "3"}, {b, "4"}, {a, "5"}})
        db_->execute(std::string("INSERT INTO t (ID, Code) VALUES ('") + key + "', '" + code +
                     "')");
    const pelta::FieldDef fields[] = {pelta::bll::decimalField("Twice", 18, 4)};
    auto rs = pelta::Recordset::load(columnarBytes(fields));
    std::string seen;
    for (rs->moveFirst(); !rs->eof(); rs->moveNext())
        seen += rs->value("Code").str() + "=" + rs->value("ID").str().substr(1, 2) + " ";
    EXPECT_EQ(seen, "1=6A 2=6A 3=6A 4=0B 5=6A ");

    // A damaged key after good ones is refused, an empty one as well.
    for (const char* bad : {"{6A1F0C2E-5B7D-4E21-9C3A-0F4B8D2E7A1G}", ""}) {
        db_->execute(std::string("INSERT INTO t (ID, Code) VALUES ('") + bad + "', 'x')");
        EXPECT_THROW(columnarBytes(fields), pelta::Error) << bad;
        db_->execute("DELETE FROM t WHERE Code = 'x'");
    }
}

// Columns filled by a side read: the first row of a key fills every row of
// that key, a row of no key or a Null key keeps its own value, and the
// values take the rows' column types.
TEST_F(ColumnarTest, SideReadsFillTheColumnsOfTheRowsOfTheirKeys) {
    keyedRowsAndSide();
    const std::string sql = "SELECT ID, Code, Name, Qty, NULL AS Amount FROM t ORDER BY Qty";
    const pelta::FieldDef fields[] = {pelta::bll::decimalField("Amount", 18, 4)};
    // By the key alone: the first of a's rows by rank, its label and amount.
    const pelta::bll::SideColumns byKey[] = {
        {"SELECT Key, Label AS Name, Amount FROM side ORDER BY Key, Rank", {}, {"ID"}}};
    auto rs = pelta::Recordset::load([&] {
        pelta::Bytes bytes;
        pelta::ByteWriter w(bytes);
        pelta::bll::ColumnarRows::read(*db_, sql, {}, fields, byKey)->persist(w);
        return bytes;
    }());
    std::string seen;
    for (rs->moveFirst(); !rs->eof(); rs->moveNext())
        seen += (rs->value("Name").isNull() ? "-" : rs->value("Name").str()) + "/" +
                (rs->value("Amount").isNull() ? "-" : rs->value("Amount").toString()) + " ";
    EXPECT_EQ(seen, "first/1.25 -/7 first/1.25 own 4/- own 5/- ");
    EXPECT_EQ(rs->fieldDef(4).type, pelta::FieldType::Decimal);

    // By key and unit, with a parameter: a's row in K has a side row of its
    // own, and b's side row fills its name with Null.
    const pelta::bll::SideColumns byUnit[] = {
        {"SELECT Key, Unit, Label AS Name FROM side WHERE Rank <> ?1 ORDER BY Key",
         {Variant(2)},
         {"ID", "Code"}}};
    auto units = pelta::bll::ColumnarRows::read(*db_, sql, {}, fields, byUnit);
    pelta::Bytes bytes;
    pelta::ByteWriter w(bytes);
    units->persist(w);
    rs = pelta::Recordset::load(bytes);
    seen.clear();
    for (rs->moveFirst(); !rs->eof(); rs->moveNext())
        seen += (rs->value("Name").isNull() ? "-" : rs->value("Name").str()) + " ";
    EXPECT_EQ(seen, "first - other unit own 4 own 5 ");

    // A side naming a column the rows lack is refused.
    const pelta::bll::SideColumns wrong[] = {
        {"SELECT Key, Label AS Missing FROM side", {}, {"ID"}}};
    EXPECT_THROW(pelta::bll::ColumnarRows::read(*db_, sql, {}, fields, wrong), pelta::Error);
}

// Sides read along with rows that come in the order of their keys, the
// rows then shown in another order: the same values as sides read whole.
// Rows that do not come in that order are read again with the sides whole.
TEST_F(ColumnarTest, SidesInTheOrderOfTheRowsFillTheSameValues) {
    keyedRowsAndSide();
    const pelta::FieldDef fields[] = {pelta::bll::decimalField("Amount", 18, 4)};
    const std::string_view byQty[] = {"Qty"};
    auto names = [&](std::string_view sql, std::span<const pelta::bll::SideColumns> sides) {
        pelta::Bytes bytes;
        pelta::ByteWriter w(bytes);
        pelta::bll::ColumnarRows::read(*db_, sql, {}, fields, sides, byQty)->persist(w);
        auto rs = pelta::Recordset::load(bytes);
        std::string seen;
        for (rs->moveFirst(); !rs->eof(); rs->moveNext())
            seen += (rs->value("Name").isNull() ? "-" : rs->value("Name").str()) + "/" +
                    (rs->value("Amount").isNull() ? "-" : rs->value("Amount").toString()) + " ";
        return seen;
    };
    const pelta::bll::SideColumns sides[] = {
        {"SELECT Key, Label AS Name, Amount FROM side ORDER BY Key, Rank", {}, {"ID"}, true},
        {"SELECT Key, Unit, Label AS Name FROM side WHERE Rank = 3 ORDER BY Key, Unit",
         {},
         {"ID", "Code"},
         true}};
    // The key alone: a's first row by rank fills both of a's rows; then a's
    // row in K takes the label of its own unit from the second side.
    const char* expected = "first/1.25 -/7 other unit/1.25 own 4/- own 5/- ";
    constexpr const char* kInKeyOrder =
        "SELECT ID, Code, Name, Qty, NULL AS Amount FROM t ORDER BY ID, Code";
    EXPECT_EQ(names(kInKeyOrder, sides), expected);
    // Rows by quantity are not in the order of their keys.
    EXPECT_EQ(names("SELECT ID, Code, Name, Qty, NULL AS Amount FROM t ORDER BY Qty", sides),
              expected);
    // A side whose rows are not in the order of their keys is read whole,
    // also when its first key comes after the keys of the rows.
    const pelta::bll::SideColumns unordered[] = {
        {"SELECT Key, Label AS Name, Amount FROM side ORDER BY Rank DESC, Key", {}, {"ID"}, true}};
    EXPECT_EQ(names(kInKeyOrder, unordered), "other unit/3 -/7 other unit/3 own 4/- own 5/- ");
}

// Rows read in two parts on two connections at once, split at the key b:
// the rows of keys before it on one, the others on the other, each with
// its sides of those keys, whether a statement has a WHERE of its own (one
// with a subquery and a quoted " WHERE " in it) or none. The same values as
// one reading, in the order asked; a row of no key is in neither part.
TEST_F(ColumnarTest, RowsReadInTwoPartsAreThoseOfOneReading) {
    keyedRowsAndSide();
    auto other = pelta::bll::openSqlite(path_.string());
    const pelta::FieldDef fields[] = {pelta::bll::decimalField("Amount", 18, 4)};
    const std::string_view byQty[] = {"Qty"};
    const Variant middle("{0B9E3D5A-1C2F-4A6B-8D7E-3F5A9C1B2E40}");
    auto read = [&](std::string_view sql, std::span<const pelta::bll::SideColumns> sides) {
        pelta::Bytes bytes;
        pelta::ByteWriter w(bytes);
        pelta::bll::ColumnarRows::readInTwo(*db_, *other, "ID", middle, sql, {}, fields, sides,
                                            byQty, 4)
            ->persist(w);
        auto rs = pelta::Recordset::load(bytes);
        std::string seen;
        for (rs->moveFirst(); !rs->eof(); rs->moveNext()) {
            auto text = [&](const char* f) {
                return rs->fieldIndex(f) < 0   ? std::string()
                       : rs->value(f).isNull() ? std::string("-")
                                               : rs->value(f).toString();
            };
            seen += text("Name") + "/" + text("Amount") + " ";
        }
        return seen;
    };
    const pelta::bll::SideColumns sides[] = {
        {"SELECT Key, Label AS Name, Amount FROM side s WHERE s.Rank <> 9 AND s.Key IN (SELECT "
         "ID FROM t WHERE Name <> ' WHERE ') ORDER BY s.Key, s.Rank",
         {},
         {"ID"},
         true,
         "s.Key"},
        {"SELECT Key, Unit, Label AS Name FROM side WHERE Rank = 3 ORDER BY Key, Unit",
         {},
         {"ID", "Code"},
         true,
         "Key"}};
    // a's rows (after b) take a's first by rank, the one in K the label of
    // its own unit; b (the middle, in the second part) its side's Null label
    // and amount; c (before it) keeps its own.
    EXPECT_EQ(read("SELECT ID, Code, Name, Qty, NULL AS Amount FROM t WHERE Qty < 10 ORDER BY "
                   "ID, Code",
                   sides),
              "first/1.25 -/7 other unit/1.25 own 4/- ");
    // Statements of no WHERE of their own (but in a subquery or a quoted
    // text) are given one.
    const pelta::bll::SideColumns whole[] = {
        {"SELECT Key, Label || ' WHERE ' || Unit AS Name FROM side ORDER BY Key, Rank",
         {},
         {"ID"},
         true,
         "Key"}};
    EXPECT_EQ(read("SELECT ID, Name, Qty, (SELECT MAX(Rank) FROM side WHERE side.Key = t.ID) AS "
                   "Top FROM t ORDER BY ID",
                   whole),
              "first WHERE M/ -/ first WHERE M/ own 4/ ");
}

// Rows written in the order of their values: Null first, texts by their
// bytes, numbers by value, rows of equal values as they came.
TEST_F(ColumnarTest, RowsAreWrittenInTheOrderAsked) {
    db_->execute(
        "INSERT INTO t (Code, Name, Price) VALUES ('B', 'one', 100000), ('a', 'two', 20000), "
        "(NULL, 'three', 30000), ('B', 'four', -10000), ('Б', 'five', 0), ('B', 'six', "
        "100000), ('A', 'seven', NULL)");
    const std::string_view by[] = {"Code", "Price"};
    pelta::Bytes bytes;
    pelta::ByteWriter w(bytes);
    pelta::bll::ColumnarRows::read(*db_, "SELECT Code, Name, Price FROM t", {}, {}, {}, by)
        ->persist(w);
    auto rs = pelta::Recordset::load(bytes);
    std::string seen;
    for (rs->moveFirst(); !rs->eof(); rs->moveNext())
        seen += rs->value("Name").str() + " ";
    EXPECT_EQ(seen, "three seven four one six two five ");
}

}  // namespace

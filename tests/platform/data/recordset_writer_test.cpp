// Rows written without a recordset: the bytes equal those of a recordset
// holding the same rows, and a writer fed wrongly refuses to write.
#include <gtest/gtest.h>

#include "platform/automation/error.h"
#include "platform/automation/guid.h"
#include "platform/data/recordset.h"
#include "platform/data/recordset_writer.h"

using namespace pelta;

namespace {

FieldDef def(const char* name, FieldType type, uint32_t size = 0) {
    FieldDef f;
    f.name = name;
    f.type = type;
    f.definedSize = size;
    return f;
}

std::vector<FieldDef> shape() {
    FieldDef price = def("Price", FieldType::Decimal);
    price.precision = 18;
    price.scale = 4;
    FieldDef ratio = def("Ratio", FieldType::Decimal);  // precision 0: 28 digits
    ratio.scale = 2;
    return {def("ID", FieldType::Guid),
            def("Name", FieldType::Text, 40),
            price,
            ratio,
            def("Qty", FieldType::Long),
            def("IsActive", FieldType::Boolean),
            def("Day", FieldType::Date),
            def("Weight", FieldType::Double),
            def("Cash", FieldType::Currency),
            def("Note", FieldType::LongText),
            def("Pic", FieldType::Binary)};
}

constexpr const char* kKey = "{6A1F0C2E-5B7D-4E21-9C3A-0F4B8D2E7A11}";

// Row i of seventy: every third a row of Nulls (but the key), row 1 empty
// texts, the others Cyrillic names and values that follow i.
struct Row {
    bool nulls;
    std::string name;
    Decimal price;
    int32_t qty;
    bool active;
    double day;
    Bytes pic;
};
Row row(int i) {
    Row r;
    r.nulls = i % 3 == 2;
    r.name = i == 1 ? "" : "Сирене № " + std::to_string(i);
    r.price = *Decimal::parse(std::to_string(i) + ".12345");  // four places kept: .1235
    r.qty = -i;
    r.active = i % 2 == 0;
    r.day = 45000 + i;
    r.pic = i == 1 ? Bytes{} : Bytes{0, static_cast<uint8_t>(i), 0xFF};
    return r;
}

Bytes throughRecordset(int rows) {
    auto rs = makeRef<Recordset>();
    for (const FieldDef& f : shape())
        rs->appendField(f);
    rs->open();
    for (int i = 0; i < rows; ++i) {
        const Row r = row(i);
        rs->addNew();
        rs->setValue("ID", kKey);
        if (r.nulls) continue;
        rs->setValue("Name", r.name);
        rs->setValue("Price", Variant(r.price));
        rs->setValue("Ratio", Variant(Decimal(i)));
        rs->setValue("Qty", r.qty);
        rs->setValue("IsActive", r.active);
        rs->setValue("Day", Date{r.day});
        rs->setValue("Weight", i * 0.5);
        rs->setValue("Cash", Variant(Currency{i * 10000}));
        rs->setValue("Note", r.name);
        rs->setValue("Pic", r.pic);
    }
    rs->update();
    rs->updateBatch();
    return rs->save();
}

// Rows `from` to `to` (not included).
RecordsetWriter filled(int from, int to) {
    RecordsetWriter out(shape());
    const auto key = Guid::parse(kKey)->bytes;
    for (int i = from; i < to; ++i) {
        const Row r = row(i);
        out.appendGuid(0, key);
        if (r.nulls) {
            for (size_t f = 1; f < out.fieldCount(); ++f)
                out.appendNull(f);
        } else {
            out.appendText(1, r.name);
            out.appendDecimal(2, r.price);
            out.appendDecimal(3, Decimal(i));
            out.appendLong(4, r.qty);
            out.appendBoolean(5, r.active);
            out.appendDouble(6, r.day);
            out.appendDouble(7, i * 0.5);
            out.appendCurrency(8, i * 10000);
            out.appendText(9, r.name);
            out.appendText(10, {reinterpret_cast<const char*>(r.pic.data()), r.pic.size()});
        }
        out.endRow();
    }
    return out;
}

RecordsetWriter filled(int rows) {
    return filled(0, rows);
}

Bytes written(RecordsetWriter& out) {
    Bytes b;
    ByteWriter w(b);
    out.write(w);
    return b;
}

int32_t writeError(RecordsetWriter& out) {
    try {
        written(out);
    } catch (const Error& e) {
        return e.number();
    }
    return 0;
}

}  // namespace

TEST(RecordsetWriter, WritesTheBytesOfARecordsetOfTheSameRows) {
    // Seventy rows: the null bitmaps take a second word.
    for (int rows : {0, 1, 70}) {
        auto out = filled(rows);
        EXPECT_EQ(out.rowCount(), static_cast<size_t>(rows));
        const size_t announced = out.byteSize();
        const Bytes bytes = written(out);
        EXPECT_EQ(bytes, throughRecordset(rows)) << rows << " rows";
        EXPECT_EQ(announced, bytes.size()) << "the size a bag sizes its buffer by";
    }
}

TEST(RecordsetWriter, RowsLoadWithTheirValues) {
    auto out = filled(70);
    EXPECT_EQ(out.field(3).precision, 28);
    auto rs = Recordset::load(written(out));
    ASSERT_EQ(rs->recordCount(), 70);
    rs->moveFirst();
    rs->move(1);
    EXPECT_EQ(rs->value("Name"), Variant(""));
    EXPECT_FALSE(rs->value("Pic").isNull());
    rs->move(1);
    EXPECT_TRUE(rs->value("Name").isNull());
    EXPECT_TRUE(rs->value("Pic").isNull());
    EXPECT_EQ(rs->value("ID").str(), kKey);
    ASSERT_TRUE(rs->find("Qty = -67"));
    EXPECT_EQ(rs->value("Name").str(), "Сирене № 67");
    EXPECT_EQ(rs->value("Price").toString(), "67.1235");
    EXPECT_EQ(rs->value("Ratio").toString(), "67");
    EXPECT_EQ(rs->value("Cash").toCurrency().scaled, 670000);
    EXPECT_EQ(rs->value("Day").toDate().oa, 45067);
    EXPECT_EQ(rs->value("Weight").toDouble(), 33.5);
    EXPECT_EQ(rs->status(), RowStatus::Unmodified);
}

TEST(RecordsetWriter, RefusesRowsThatDoNotMatchTheFields) {
    // A value missing.
    auto shortRow = filled(2);
    shortRow.appendGuid(0, {});
    shortRow.endRow();
    EXPECT_EQ(writeError(shortRow), errc::InvalidProcedureCall);
    // A value of another kind: a Long where the field is Double.
    RecordsetWriter mixed(shape());
    mixed.appendGuid(0, {});
    mixed.appendText(1, "x");
    mixed.appendDecimal(2, Decimal(1));
    mixed.appendDecimal(3, Decimal(1));
    mixed.appendLong(4, 1);
    mixed.appendBoolean(5, true);
    mixed.appendDouble(6, 1);
    mixed.appendLong(7, 1);
    mixed.appendCurrency(8, 1);
    mixed.appendText(9, "");
    mixed.appendText(10, "");
    mixed.endRow();
    EXPECT_EQ(writeError(mixed), errc::InvalidProcedureCall);
    // Written once.
    auto once = filled(3);
    written(once);
    EXPECT_EQ(writeError(once), errc::InvalidProcedureCall);
    // Fields are checked as a recordset checks them.
    FieldDef twice;
    twice.name = "A";
    const FieldDef same[] = {twice, twice};
    EXPECT_THROW(RecordsetWriter{same}, Error);
}

// A list read in two parts: the rows of the second after those of the
// first are the bytes of one recordset of them all, wherever the parts
// meet (within a word of Null bits, on its edge, or with a part empty).
TEST(RecordsetWriter, RowsAppendedAreOneRecordsetOfAllTheRows) {
    const Bytes all = throughRecordset(70);
    for (int split : {0, 1, 37, 64, 70}) {
        auto first = filled(0, split);
        first.append(filled(split, 70));
        EXPECT_EQ(first.rowCount(), 70u);
        const size_t announced = first.byteSize();
        const Bytes bytes = written(first);
        EXPECT_EQ(bytes, all) << "parts meeting at row " << split;
        EXPECT_EQ(announced, bytes.size());
    }
    // A part of nothing but Nulls (which keeps no values) meets a part of
    // values either way round, or another such part.
    struct Meeting {
        int from, to, restFrom, restTo;
        std::vector<std::string> names;
    };
    const Meeting meetings[] = {
        {2, 3, 3, 6, {"Null", "Сирене № 3", "Сирене № 4", "Null"}},
        {3, 5, 5, 6, {"Сирене № 3", "Сирене № 4", "Null"}},
        {2, 3, 5, 6, {"Null", "Null"}},
    };
    for (const Meeting& m : meetings) {
        auto part = filled(m.from, m.to);
        part.append(filled(m.restFrom, m.restTo));
        const size_t announced = part.byteSize();
        const Bytes bytes = written(part);
        EXPECT_EQ(announced, bytes.size());
        auto rs = Recordset::load(bytes);
        std::vector<std::string> names;
        for (rs->moveFirst(); !rs->eof(); rs->moveNext())
            names.push_back(rs->value("Name").isNull() ? "Null" : rs->value("Name").str());
        EXPECT_EQ(names, m.names) << "rows from " << m.from << " and from " << m.restFrom;
    }

    // Rows of other fields, or sorted already, are refused.
    auto first = filled(0, 3);
    const FieldDef other[] = {shape()[0]};
    RecordsetWriter narrow(other);
    EXPECT_THROW(first.append(std::move(narrow)), Error);
    auto sorted = filled(0, 3);
    const size_t by[] = {4};
    sorted.sortBy(by);
    EXPECT_THROW(sorted.append(filled(3, 5)), Error);
    EXPECT_EQ(first.rowCount(), 3u);
}

// A value that repeats (a measure's code in every row) is written once and
// shared by the rows that hold it; a row changed later changes alone.
TEST(RecordsetWriter, RepeatedTextsAreWrittenOnceAndChangeRowByRow) {
    const FieldDef fields[] = {def("U", FieldType::Text)};
    const char* units[] = {"бр", "кг", "л"};
    const size_t by[] = {0};
    auto fill = [&] {
        RecordsetWriter out(fields);
        for (int i = 0; i < 6000; ++i) {
            out.appendText(0, units[i % 3]);
            out.endRow();
        }
        return out;
    };
    auto out = fill();
    const size_t announced = out.byteSize();
    const Bytes bytes = written(out);
    // Signature and version 8, one field 1 + 10, 6000 rows 2 + 6000
    // statuses, the column's kind 1 and bitmap 752, its arena of the three
    // values 1 + 10, the four values (the empty text first) 1 + 32, an
    // index per row 12000, no originals 1.
    EXPECT_EQ(bytes.size(), 18819u);
    EXPECT_EQ(announced, bytes.size());

    auto rs = Recordset::load(bytes);
    ASSERT_EQ(rs->recordCount(), 6000);
    rs->setAbsolutePosition(4);
    EXPECT_EQ(rs->value("U").str(), "бр");
    // Shorter than what the row held: the shared bytes stay as they were.
    rs->setValue("U", "к");
    rs->update();
    std::vector<std::string> first;
    for (rs->moveFirst(); first.size() < 5; rs->moveNext())
        first.push_back(rs->value("U").str());
    EXPECT_EQ(first, (std::vector<std::string>{"бр", "кг", "л", "к", "кг"}));
    auto again = Recordset::load(rs->save());
    again->setAbsolutePosition(7);
    EXPECT_EQ(again->value("U").str(), "бр");

    // A few rows sharing values, written with their spans, change alone too.
    RecordsetWriter few(fields);
    for (int i = 0; i < 6; ++i) {
        few.appendText(0, units[i % 3]);
        few.endRow();
    }
    auto small = Recordset::load(written(few));
    small->moveFirst();
    small->setValue("U", "л");
    small->update();
    small->setAbsolutePosition(4);
    EXPECT_EQ(small->value("U").str(), "бр");

    // Sorted rows of values that do not repeat point at them where they are.
    RecordsetWriter names(fields);
    for (const char* name : {"Сирене", "Боза", "Айран"}) {
        names.appendText(0, name);
        names.endRow();
    }
    names.sortBy(by);
    const size_t toldNames = names.byteSize();
    auto byName = Recordset::load(written(names));
    std::vector<std::string> order;
    for (byName->moveFirst(); !byName->eof(); byName->moveNext())
        order.push_back(byName->value("U").str());
    EXPECT_EQ(order, (std::vector<std::string>{"Айран", "Боза", "Сирене"}));
    EXPECT_GT(toldNames, 0u);

    // Sorted, the rows keep sharing the values they point at.
    auto sorted = fill();
    sorted.sortBy(by);
    const size_t told = sorted.byteSize();
    const Bytes ordered = written(sorted);
    EXPECT_EQ(ordered.size(), told);
    auto back = Recordset::load(ordered);
    back->setAbsolutePosition(2000);
    EXPECT_EQ(back->value("U").str(), "бр");
    back->setAbsolutePosition(2001);
    EXPECT_EQ(back->value("U").str(), "кг");
    back->moveLast();
    EXPECT_EQ(back->value("U").str(), "л");
}

// Rows kept in their byte form brought up to date: a changed row takes its
// new place by its code, a deleted one is gone, new ones come in order.
TEST(RecordsetWriter, KeptRowsMergedWithTheirChangesAreInOrder) {
    FieldDef weight = def("Weight", FieldType::Decimal);
    weight.precision = 18;
    weight.scale = 3;
    const FieldDef fields[] = {def("ID", FieldType::Guid), def("Code", FieldType::Text),
                               def("Unit", FieldType::Text), weight};
    auto key = [](int n) {
        std::array<uint8_t, 16> k{};
        k[14] = static_cast<uint8_t>(n >> 8);
        k[15] = static_cast<uint8_t>(n);
        return k;
    };
    auto row = [&](RecordsetWriter& w, int id, const std::string& code, const char* unit,
                   const char* kg) {
        w.appendGuid(0, key(id));
        w.appendText(1, code);
        w.appendText(2, unit);
        if (kg)
            w.appendDecimal(3, *Decimal::parse(kg));
        else
            w.appendNull(3);
        w.endRow();
    };
    // 2000 kept rows, codes K0000 ... K1999, units shared, no weights.
    RecordsetWriter kept(fields);
    int id = 0;
    for (int i = 0; i < 2000; ++i) {
        char code[8];
        std::snprintf(code, sizeof code, "K%04d", i);
        row(kept, ++id, code, i % 2 ? "бр" : "кг", nullptr);
    }
    const Bytes keptBytes = written(kept);

    // Row 5 (K0004) renamed to K0105, row 8 (K0007) deleted, new rows before
    // the first, between two and after the last.
    RecordsetWriter changes(fields);
    row(changes, 200, "A0001", "л", "1.5");
    row(changes, 5, "K0105", "кг", "0.25");
    row(changes, 201, "K0105A", "бр", nullptr);
    row(changes, 202, "Z9999", "к-т", "2");
    const std::array<uint8_t, 16> replaced[] = {key(5), key(8)};
    auto merged = RecordsetWriter::merged(keptBytes, std::move(changes), 0, 1, replaced);
    EXPECT_EQ(merged.rowCount(), 2002u);
    const size_t told = merged.byteSize();
    const Bytes bytes = written(merged);
    EXPECT_EQ(told, bytes.size());

    auto rs = Recordset::load(bytes);
    std::vector<std::string> seen;
    for (rs->moveFirst(); !rs->eof(); rs->moveNext()) {
        const std::string code = rs->value("Code").str();
        if (code == "A0001" || code.starts_with("K000") || code.starts_with("K010") ||
            code == "Z9999" || code == "K1999")
            seen.push_back(
                code + " " + rs->value("Unit").str() +
                (rs->value("Weight").isNull() ? "" : " " + rs->value("Weight").toString()));
    }
    EXPECT_EQ(seen,
              (std::vector<std::string>{
                  "A0001 л 1.5", "K0000 кг", "K0001 бр", "K0002 кг",      "K0003 бр",   "K0005 бр",
                  "K0006 кг",    "K0008 кг", "K0009 бр", "K0100 кг",      "K0101 бр",   "K0102 кг",
                  "K0103 бр",    "K0104 кг", "K0105 бр", "K0105 кг 0.25", "K0105A бр",  "K0106 кг",
                  "K0107 бр",    "K0108 кг", "K0109 бр", "K1999 бр",      "Z9999 к-т 2"}));

    // Changes of other fields are refused, and so are bytes that are not
    // a recordset's.
    const FieldDef other[] = {def("ID", FieldType::Guid)};
    RecordsetWriter narrow(other);
    EXPECT_THROW(RecordsetWriter::merged(keptBytes, std::move(narrow), 0, 1, replaced), Error);
    const Bytes junk = {'P', 'L', 'R', 'S', 9};
    EXPECT_THROW(RecordsetWriter::merged(junk, RecordsetWriter(fields), 0, 1, replaced), Error);
}

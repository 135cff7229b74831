// Which reader a workbook needs, and the import's recordsets from a sheet.
#include "framework/workbook/workbook.h"

#include <cstring>
#include <unordered_set>

#include "platform/automation/error.h"
#include "platform/automation/guid.h"
#include "platform/data/collation.h"

namespace pelta::workbook {

namespace {

constexpr uint8_t kZipMagic[] = {'P', 'K', 3, 4};
constexpr uint8_t kCompoundMagic[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

template <size_t N>
bool startsWith(std::span<const uint8_t> bytes, const uint8_t (&magic)[N]) {
    // A file shorter than the signature does not match and falls through to the next check.
    return bytes.size() >= N && std::memcmp(bytes.data(), magic, N) == 0;
}

// The type a column's cells agree on; text when they do not.
FieldType columnType(const Sheet& sheet, size_t column) {
    // Empty cells take no part. The first non-empty cell fixes the kind, and any later cell of
    // another kind makes the column Text: Number, Empty, Number gives Double; Number, Text gives
    // Text; a column of only empty cells gives Text. Reads row[column], so every row must be as
    // wide as the headings.
    Cell::Kind kind = Cell::Kind::Empty;
    for (const auto& row : sheet.rows) {
        const Cell& c = row[column];
        if (c.kind == Cell::Kind::Empty) continue;
        if (kind == Cell::Kind::Empty) kind = c.kind;
        if (c.kind != kind) return FieldType::Text;
    }
    switch (kind) {
        case Cell::Kind::Number:
            return FieldType::Double;
        case Cell::Kind::Date:
            return FieldType::Date;
        case Cell::Kind::Boolean:
            return FieldType::Boolean;
        default:
            return FieldType::Text;
    }
}

// A cell whose kind is not its column's type is turned into text: a Number by the digits it was
// read with, a Date by formatDate, and a Boolean by one of two words.
Variant cellValue(const Cell& c, FieldType type) {
    switch (c.kind) {
        case Cell::Kind::Empty:
            return Variant::null();
        case Cell::Kind::Number:
            if (type == FieldType::Double) return Variant(c.number);
            return Variant(c.text);
        case Cell::Kind::Date:
            if (type == FieldType::Date) return Variant(Date{c.number});
            return Variant(formatDate(Date{c.number}, "dd.mm.yyyy"));
        case Cell::Kind::Boolean:
            if (type == FieldType::Boolean) return Variant(c.flag);
            return Variant(c.flag ? "Да" : "Не");
        case Cell::Kind::Text:
            return Variant(c.text);
    }
    return Variant::null();
}

// The first `count` characters of UTF-8 text.
std::string firstCharacters(const std::string& text, size_t count) {
    size_t i = 0;
    for (size_t seen = 0; i < text.size(); ++i) {
        // Only lead bytes (those not of the form 10xxxxxx) are counted, and the loop stops at the
        // lead byte of character count + 1. For the two Cyrillic letters "аб" (four bytes) and
        // count 1, it stops at byte 2 and keeps one letter. Shorter text is kept whole.
        if ((static_cast<uint8_t>(text[i]) & 0xC0) != 0x80 && seen++ == count) break;
    }
    return text.substr(0, i);
}

}  // namespace

Sheet readWorkbook(std::span<const uint8_t> bytes) {
    // Anything that matches neither signature, a damaged binary file included, goes to
    // readSeparatedText.
    if (startsWith(bytes, kZipMagic)) return readXlsx(bytes);
    if (startsWith(bytes, kCompoundMagic)) return readXls(bytes);
    return readSeparatedText(bytes);
}

std::vector<std::string> fieldNames(const Sheet& sheet) {
    std::vector<std::string> names;
    // Field names are unique without regard to case (Cyrillic too); a
    // heading met again (or one named like the import's own fields) gets its
    // column's number.
    std::unordered_set<std::string> taken{"zonid", "zonerr"};
    for (size_t i = 0; i < sheet.headings.size(); ++i) {
        std::string name = firstCharacters(sheet.headings[i], kMaxHeading);
        if (!taken.insert(foldCase(name)).second) {
            // A second "Name" in column 3 becomes "Name (3)", and that new name is also marked as
            // taken.
            name += " (" + std::to_string(i + 1) + ")";
            taken.insert(foldCase(name));
        }
        names.push_back(std::move(name));
    }
    return names;
}

Ref<Recordset> dataRecordset(const Sheet& sheet) {
    auto rs = makeRef<Recordset>();
    // ZonID is field 0, so heading i lands in field i + 1 below. ZonErr, appended last, is left
    // unset on every row.
    rs->appendField("ZonID", FieldType::Guid);
    std::vector<FieldType> types;
    const std::vector<std::string> names = fieldNames(sheet);
    for (size_t i = 0; i < names.size(); ++i) {
        types.push_back(columnType(sheet, i));
        rs->appendField(names[i], types.back());
    }
    rs->appendField("ZonErr", FieldType::LongText);
    rs->open();
    for (const auto& row : sheet.rows) {
        rs->addNew();
        rs->setValue(0, Variant(newGuidString()));
        for (size_t i = 0; i < types.size(); ++i)
            rs->setValue(i + 1, cellValue(row[i], types[i]));
        rs->update();
    }
    if (rs->recordCount() > 0) rs->moveFirst();
    return rs;
}

Ref<Recordset> columnsRecordset(const Sheet& sheet) {
    auto rs = makeRef<Recordset>();
    rs->appendField("SeqNo", FieldType::Long);
    rs->appendField("XlsField", FieldType::Text, 1000);
    rs->appendField("OwnField", FieldType::Text, 1000);
    rs->open();
    const std::vector<std::string> names = fieldNames(sheet);
    for (size_t i = 0; i < names.size(); ++i) {
        rs->addNew();
        // SeqNo is one-based; OwnField is left unset.
        rs->setValue(0, Variant(static_cast<int32_t>(i + 1)));
        rs->setValue(1, Variant(names[i]));
        rs->update();
    }
    if (rs->recordCount() > 0) rs->moveFirst();
    return rs;
}

}  // namespace pelta::workbook

// The host's spreadsheet reader: the first sheet of a workbook (.xlsx, .xls or
// text with separators), its first row as the headings and every further row
// as one record, and the two recordsets an import works on.
//
// Every reader takes the file's bytes as untrusted: a damaged or foreign file
// raises pelta::Error (errc::InvalidData) with a description a person can
// read, and never reads outside the bytes.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/data/recordset.h"

namespace pelta::workbook {

// One cell as the reader gives it.
struct Cell {
    enum class Kind : uint8_t { Empty, Number, Date, Boolean, Text };
    Kind kind = Kind::Empty;
    double number = 0;  // Number; Date as an automation date
    bool flag = false;  // Boolean
    std::string text;   // Text; for a Number, the digits as the file holds them
};

// The first sheet: row 1 as headings, each further non-empty row a record.
struct Sheet {
    std::vector<std::string> headings;    // a column without one is "F<n>"
    std::vector<std::vector<Cell>> rows;  // each as wide as the headings
};

// The most rows and columns a sheet may have (those of the newest workbooks).
inline constexpr size_t kMaxRows = 1048576;
inline constexpr size_t kMaxColumns = 16384;
// The most cells (rows times columns) a sheet is read into.
inline constexpr size_t kMaxCells = size_t{16} << 20;

// Reads the first sheet of a workbook, its kind told by its first bytes:
// a zip (.xlsx), a compound file (.xls) or else text with separators.
Sheet readWorkbook(std::span<const uint8_t> bytes);
Sheet readXlsx(std::span<const uint8_t> bytes);
Sheet readXls(std::span<const uint8_t> bytes);
// Text in UTF-8 (with or without its mark) or, when it is not UTF-8, in
// Windows-1251; fields separated by ';', ',' or a tab (the one the heading
// line uses most), quoted with '"'.
Sheet readSeparatedText(std::span<const uint8_t> bytes);

// The most characters of a heading kept as a field's name.
inline constexpr size_t kMaxHeading = 255;
// The field names of the headings, in their order: cut to kMaxHeading
// characters and unique without regard to case.
std::vector<std::string> fieldNames(const Sheet& sheet);

// The data recordset of an import: "ZonID" (GUID), a field per heading typed
// by its cells (numbers Double, dates Date, yes/no Boolean, anything else or
// mixed text), and "ZonErr" (long text); every row keyed by a new GUID.
Ref<Recordset> dataRecordset(const Sheet& sheet);
// The structure recordset: "SeqNo", "XlsField" (the heading's field name),
// "OwnField".
Ref<Recordset> columnsRecordset(const Sheet& sheet);

}  // namespace pelta::workbook

/*
 * Turns a Sheet into bytes and back again. encodeSheet writes a format header, the headings, the
 * row count, and then each cell as a kind byte followed by that kind's payload. No row width is
 * written: decodeSheet reads the same layout in the same order and takes each row to be as wide as
 * the headings. It checks every count, string and number as it reads, and fails through the reader
 * on anything out of place.
 */
#include "framework/workbook/sheet_bytes.h"

#include <cmath>

#include "platform/data/bytes.h"
#include "platform/data/variant_bytes.h"

namespace pelta::workbook {

namespace {
constexpr std::string_view kMagic = "PXLS";
constexpr uint8_t kVersion = 1;
}  // namespace

Bytes encodeSheet(const Sheet& sheet) {
    Bytes out;
    ByteWriter w(out);
    writeFormatHeader(w, kMagic, kVersion);
    // The heading count doubles as the row width on decoding, so every row must hold exactly this
    // many cells or the cells that follow are read under the wrong kinds.
    w.varint(sheet.headings.size());
    for (const auto& h : sheet.headings)
        w.str(h);
    w.varint(sheet.rows.size());
    for (const auto& row : sheet.rows) {
        for (const Cell& c : row) {
            w.u8(static_cast<uint8_t>(c.kind));
            switch (c.kind) {
                case Cell::Kind::Number:
                    w.f64(c.number);
                    w.str(c.text);
                    break;
                case Cell::Kind::Date:
                    w.f64(c.number);
                    break;
                case Cell::Kind::Boolean:
                    w.u8(c.flag ? 1 : 0);
                    break;
                case Cell::Kind::Text:
                    w.str(c.text);
                    break;
                case Cell::Kind::Empty:
                    break;
            }
        }
    }
    return out;
}

Sheet decodeSheet(std::span<const uint8_t> bytes) {
    ByteReader r(bytes);
    readFormatHeader(r, kMagic, kVersion);
    Sheet sheet;
    const size_t width = r.length(1);
    if (width > kMaxColumns) r.fail("too many columns");
    for (size_t i = 0; i < width; ++i) {
        auto h = r.str();
        if (!isValidUtf8(h)) r.fail("a heading is not UTF-8");
        sheet.headings.emplace_back(h);
    }
    // Every cell takes at least its kind byte.
    const size_t rows = r.varint();
    // Bounds rows before reserving. With width 3 and 10 bytes left, at most 3 rows fit, since each
    // cell needs its kind byte. The row and column caps keep rows * width from overflowing, and
    // rows without any column are refused.
    if (rows > kMaxRows || (width > 0 && rows > r.remaining() / width) ||
        rows * width > kMaxCells || (width == 0 && rows > 0))
        r.fail("too many rows");
    sheet.rows.reserve(rows);
    for (size_t i = 0; i < rows; ++i) {
        std::vector<Cell> row(width);
        for (Cell& c : row) {
            const uint8_t kind = r.u8();
            // Only 0 up to the value of Text, the last kind, passes, so the cast below always
            // names a member.
            if (kind > static_cast<uint8_t>(Cell::Kind::Text)) r.fail("unknown cell kind");
            c.kind = static_cast<Cell::Kind>(kind);
            switch (c.kind) {
                case Cell::Kind::Number:
                    c.number = r.f64();
                    if (!std::isfinite(c.number)) r.fail("a number that is not finite");
                    c.text = r.str();
                    if (!isValidUtf8(c.text)) r.fail("text is not UTF-8");
                    break;
                case Cell::Kind::Date:
                    c.number = r.f64();
                    // Written as a negated range so that a NaN, for which both comparisons are
                    // false, is refused as well.
                    if (!(c.number > -657435.0 && c.number < 2958466.0))
                        r.fail("date out of range");
                    break;
                case Cell::Kind::Boolean:
                    c.flag = r.u8() != 0;
                    break;
                case Cell::Kind::Text:
                    c.text = r.str();
                    if (!isValidUtf8(c.text)) r.fail("text is not UTF-8");
                    break;
                case Cell::Kind::Empty:
                    break;
            }
        }
        sheet.rows.push_back(std::move(row));
    }
    // Leftover bytes mean the counts and the layout disagree, so the whole sheet is refused.
    if (!r.atEnd()) r.fail("bytes after the sheet");
    return sheet;
}

}  // namespace pelta::workbook

// The first sheet of an .xls workbook (the older binary format), read by
// FreeXL. This runs only in the reader's own process (xls_reader_main.cpp):
// a workbook that upsets FreeXL ends that process, never the one asking.
#include <freexl.h>

#include <cstdio>
#include <string>

#include "framework/workbook/sheet_bytes.h"
#include "platform/automation/error.h"

namespace pelta::workbook {

namespace {

// Every failure of this reader raises InvalidData with the same opening sentence, followed by the
// reason when one is given.
[[noreturn]] void damaged(const std::string& why = {}) {
    std::string text = "Файлът е повреден или не е работна книга на Excel (.xls).";
    if (!why.empty()) text += " " + why;
    raise(errc::InvalidData, text, "Workbook");
}

class Handle {
public:
    explicit Handle(const std::string& path) {
        // On a failed open the handle is cleared before raising. The destructor closes only a
        // handle that opened, and copying is deleted, so it is closed once.
        if (freexl_open(path.c_str(), &handle_) != FREEXL_OK) {
            handle_ = nullptr;
            damaged();
        }
    }
    ~Handle() {
        if (handle_) freexl_close(handle_);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    const void* get() const { return handle_; }

private:
    const void* handle_ = nullptr;
};

// "YYYY-MM-DD", "YYYY-MM-DD HH:MM:SS" or "HH:MM:SS" as an automation date.
bool dateFromText(const std::string& text, double& out) {
    int y = 1899, mo = 12, d = 30, h = 0, mi = 0, s = 0;
    int n = 0;
    // The date-and-time form is tried first. A plain date leaves the time at zero and the fields
    // at their defaults.
    if (std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%n", &y, &mo, &d, &h, &mi, &s, &n) == 6 ||
        std::sscanf(text.c_str(), "%4d-%2d-%2d%n", &y, &mo, &d, &n) == 3) {
    } else if (std::sscanf(text.c_str(), "%2d:%2d:%2d%n", &h, &mi, &s, &n) == 3) {
        // The date fields are reset because the failed attempts above may already have stored a
        // number: "12:30:00" puts 12 into y before failing at the colon. Time-only text thus gets
        // the date 1899-12-30.
        y = 1899, mo = 12, d = 30;
    } else {
        return false;
    }
    // This check lets through a day like 31 in February. makeDate then raises Error for it, which
    // also gives false.
    if (y < 100 || y > 9999 || mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 59)
        return false;
    try {
        out = makeDate(y, mo, d, h, mi, s).oa;
    } catch (const Error&) {
        return false;
    }
    return true;
}

}  // namespace

Sheet readXlsFile(const std::string& path) {
    Handle xls(path);
    unsigned int password = 0;
    if (freexl_get_info(xls.get(), FREEXL_BIFF_PASSWORD, &password) == FREEXL_OK &&
        password == FREEXL_BIFF_OBFUSCATED)
        raise(errc::InvalidData, "Работната книга е защитена с парола.", "Workbook");
    if (freexl_select_active_worksheet(xls.get(), 0) != FREEXL_OK) damaged("Няма листове.");
    unsigned int rowCount = 0;
    unsigned short columnCount = 0;
    if (freexl_worksheet_dimensions(xls.get(), &rowCount, &columnCount) != FREEXL_OK) damaged();
    // Checked before any cell is read.
    if (rowCount > kMaxRows || columnCount > kMaxColumns)
        damaged("Листът е по-голям от допустимото.");

    auto cellAt = [&](unsigned int row, unsigned short column) {
        FreeXL_CellValue value;
        Cell cell;
        // One cell that cannot be read makes the whole sheet damaged.
        if (freexl_get_cell_value(xls.get(), row, column, &value) != FREEXL_OK) damaged();
        switch (value.type) {
            case FREEXL_CELL_INT:
                cell.kind = Cell::Kind::Number;
                cell.number = value.value.int_value;
                cell.text = std::to_string(value.value.int_value);
                break;
            case FREEXL_CELL_DOUBLE: {
                cell.kind = Cell::Kind::Number;
                cell.number = value.value.double_value;
                char text[32];
                // %.15g keeps at most 15 significant digits, so 0.1 gives "0.1" rather than its
                // full binary expansion.
                std::snprintf(text, sizeof text, "%.15g", cell.number);
                cell.text = text;
                break;
            }
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT:
                // Empty text leaves the cell Empty, so it neither names a heading nor keeps a row.
                if (value.value.text_value && *value.value.text_value) {
                    cell.kind = Cell::Kind::Text;
                    cell.text = value.value.text_value;
                }
                break;
            case FREEXL_CELL_DATE:
            case FREEXL_CELL_DATETIME:
            case FREEXL_CELL_TIME:
                if (value.value.text_value) {
                    std::string text = value.value.text_value;
                    // Date text that dateFromText cannot read is kept as Text, so its content is
                    // not dropped.
                    if (dateFromText(text, cell.number)) {
                        cell.kind = Cell::Kind::Date;
                    } else {
                        cell.kind = Cell::Kind::Text;
                        cell.text = std::move(text);
                    }
                }
                break;
            default:
                break;
        }
        return cell;
    };

    Sheet sheet;
    if (rowCount == 0) return sheet;
    size_t width = 0;
    std::vector<Cell> headings;
    for (unsigned short c = 0; c < columnCount; ++c) {
        headings.push_back(cellAt(0, c));
        // width ends one past the last non-empty heading. With headings in columns 1 and 4 of 6,
        // width is 4, and columns 5 and 6 are never read for any row.
        if (headings.back().kind != Cell::Kind::Empty) width = c + 1u;
    }
    for (size_t i = 0; i < width; ++i) {
        const Cell& h = headings[i];
        // A heading that is empty, a date or yes/no becomes "F" plus its one-based column.
        bool named = h.kind == Cell::Kind::Text || h.kind == Cell::Kind::Number;
        sheet.headings.push_back(named ? h.text : "F" + std::to_string(i + 1));
    }
    if (width == 0) return sheet;
    // The product is taken in size_t so it cannot wrap. rowCount includes the heading row.
    if (static_cast<size_t>(rowCount) * width > kMaxCells)
        damaged("Листът е по-голям от допустимото.");
    for (unsigned int r = 1; r < rowCount; ++r) {
        std::vector<Cell> row(width);
        bool empty = true;
        for (size_t c = 0; c < width; ++c) {
            row[c] = cellAt(r, static_cast<unsigned short>(c));
            empty = empty && row[c].kind == Cell::Kind::Empty;
        }
        // A row whose cells within the width are all empty is left out.
        if (!empty) sheet.rows.push_back(std::move(row));
    }
    return sheet;
}

}  // namespace pelta::workbook

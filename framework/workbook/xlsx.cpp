// The first sheet of an .xlsx workbook: a zip of XML parts. The workbook part
// names the first sheet and its relationship the part that holds it; shared
// strings and the number formats of the cell styles (dates are numbers in a
// date format) come from their own parts.
#include <zip.h>

#include <charconv>
#include <cmath>
#include <memory>
#include <optional>
#include <pugixml.hpp>
#include <unordered_map>

#include "framework/workbook/workbook.h"
#include "platform/automation/error.h"

namespace pelta::workbook {

namespace {

// No part of a workbook is read past this many bytes (a zip may claim
// little and unpack to a great deal).
constexpr zip_uint64_t kMaxPartBytes = 256ull << 20;

// Every failure of this reader raises InvalidData with the same opening sentence, followed by the
// reason when one is given.
[[noreturn]] void damaged(const std::string& why = {}) {
    std::string text = "Файлът е повреден или не е работна книга на Excel (.xlsx).";
    if (!why.empty()) text += " " + why;
    raise(errc::InvalidData, text, "Workbook");
}

struct ZipCloser {
    // zip_discard closes the archive without writing anything back. The deleters close the archive
    // and its files on every path, including a raise.
    void operator()(zip_t* z) const { zip_discard(z); }
};
struct FileCloser {
    void operator()(zip_file_t* f) const { zip_fclose(f); }
};

class Package {
public:
    explicit Package(std::span<const uint8_t> bytes) {
        zip_error_t error;
        zip_error_init(&error);
        // With freep 0, libzip neither copies nor frees the buffer, so the caller's bytes must
        // outlive the Package.
        zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
        if (!source) damaged();
        zip_.reset(zip_open_from_source(source, ZIP_RDONLY, &error));
        zip_error_fini(&error);
        if (!zip_) {
            // When opening fails, the source still belongs to the caller and is freed here. Once
            // opened, the archive owns it.
            zip_source_free(source);
            damaged();
        }
    }

    // The part's bytes, or nothing when the package has no such part.
    std::optional<std::string> part(const std::string& name) {
        // ZIP_FL_NOCASE finds a part whatever the case of its stored name.
        zip_int64_t index = zip_name_locate(zip_.get(), name.c_str(), ZIP_FL_NOCASE);
        if (index < 0) return std::nullopt;
        std::unique_ptr<zip_file_t, FileCloser> file(
            zip_fopen_index(zip_.get(), static_cast<zip_uint64_t>(index), 0));
        if (!file) damaged("Частта " + name + " не може да бъде разопакована.");
        std::string out;
        char buffer[65536];
        for (;;) {
            zip_int64_t n = zip_fread(file.get(), buffer, sizeof buffer);
            if (n < 0) damaged("Частта " + name + " не може да бъде разопакована.");
            if (n == 0) break;
            // Tested before appending, so reading stops at kMaxPartBytes whatever size the archive
            // claims. With 10 bytes short of the limit already read, a further full buffer raises.
            if (out.size() + static_cast<zip_uint64_t>(n) > kMaxPartBytes)
                damaged("Частта " + name + " е по-голяма от допустимото.");
            out.append(buffer, static_cast<size_t>(n));
        }
        return out;
    }

private:
    std::unique_ptr<zip_t, ZipCloser> zip_;
};

pugi::xml_document parse(const std::string& text, const std::string& name) {
    pugi::xml_document doc;
    // No DTD is read and no entity beyond the five of XML is expanded.
    if (!doc.load_buffer(text.data(), text.size(), pugi::parse_default & ~pugi::parse_doctype))
        damaged("Частта " + name + " не е XML.");
    return doc;
}

// The local name of an element (prefixes differ between writers).
std::string_view localName(const pugi::xml_node& n) {
    std::string_view name = n.name();
    size_t colon = name.find(':');
    // "x:sheet" gives "sheet"; a name without a colon is returned whole.
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

pugi::xml_node child(const pugi::xml_node& parent, std::string_view name) {
    for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element && localName(c) == name) return c;
    // Returns pugixml's null node, on which further lookups find nothing, so a chain like
    // child(child(doc, ...), ...) passes over a missing level instead of failing.
    return {};
}

template <class F>
void eachChild(const pugi::xml_node& parent, std::string_view name, F&& f) {
    for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element && localName(c) == name) f(c);
}

// The text of a string item: its own <t>, or the <t> of each run (phonetic
// readings left out).
std::string itemText(const pugi::xml_node& si) {
    std::string out;
    for (pugi::xml_node c = si.first_child(); c; c = c.next_sibling()) {
        if (c.type() != pugi::node_element) continue;
        std::string_view name = localName(c);
        if (name == "t") {
            out += c.text().get();
        } else if (name == "r") {
            if (pugi::xml_node t = child(c, "t")) out += t.text().get();
        }
    }
    return out;
}

// A part's path from a relationship's target, relative to "xl/".
std::string partPath(std::string target) {
    // "/xl/worksheets/sheet1.xml" loses its slash, and "worksheets/sheet1.xml" becomes
    // "xl/worksheets/sheet1.xml". Each leading "../" drops the "xl/" base, so "../sheet.xml"
    // becomes "sheet.xml".
    if (!target.empty() && target[0] == '/') return target.substr(1);
    std::string base = "xl/";
    while (target.rfind("../", 0) == 0) {
        target.erase(0, 3);
        base.clear();
    }
    return base + target;
}

std::string firstSheetPath(Package& package) {
    auto workbook = package.part("xl/workbook.xml");
    if (!workbook) {
        // Without workbook.xml, a workbook.bin gets a refusal of its own that names the binary
        // format; anything else is simply damaged.
        if (package.part("xl/workbook.bin"))
            raise(errc::InvalidData,
                  "Двоичните работни книги (.xlsb) не се четат: запишете файла като .xlsx.",
                  "Workbook");
        damaged();
    }
    pugi::xml_document doc = parse(*workbook, "xl/workbook.xml");
    pugi::xml_node sheets = child(child(doc, "workbook"), "sheets");
    pugi::xml_node first = child(sheets, "sheet");
    if (!first) damaged("Работната книга няма листове.");
    std::string id;
    for (pugi::xml_attribute a = first.first_attribute(); a; a = a.next_attribute()) {
        std::string_view name = a.name();
        // The id is taken from r:id or any attribute ending in ":id", whatever its prefix. When
        // several match, the last one wins.
        if (name == "r:id" || (name.size() > 3 && name.substr(name.size() - 3) == ":id"))
            id = a.value();
    }
    if (auto rels = package.part("xl/_rels/workbook.xml.rels")) {
        pugi::xml_document r = parse(*rels, "xl/_rels/workbook.xml.rels");
        std::string found;
        eachChild(child(r, "Relationships"), "Relationship", [&](const pugi::xml_node& rel) {
            // Among relationships with the same Id, the first one wins.
            if (found.empty() && id == rel.attribute("Id").value())
                found = rel.attribute("Target").value();
        });
        if (!found.empty()) return partPath(found);
    }
    // Used when the relationships part is missing or names no target for the id.
    return "xl/worksheets/sheet1.xml";
}

std::vector<std::string> sharedStrings(Package& package) {
    std::vector<std::string> out;
    auto part = package.part("xl/sharedStrings.xml");
    if (!part) return out;
    pugi::xml_document doc = parse(*part, "xl/sharedStrings.xml");
    // Shared string indices are the positions of the si items, so each item is pushed, even one
    // with empty text.
    eachChild(child(doc, "sst"), "si",
              [&](const pugi::xml_node& si) { out.push_back(itemText(si)); });
    return out;
}

// Whether a number format shows a date: the built-in date formats, or a
// format of its own with day, month or year parts outside quotes and
// brackets.
bool isDateFormat(int id, const std::string& code) {
    // The built-in date format ids count whatever code the styles give them.
    if ((id >= 14 && id <= 22) || (id >= 45 && id <= 47)) return true;
    if (code.empty()) return false;
    bool quoted = false;
    int bracket = 0;
    for (size_t i = 0; i < code.size(); ++i) {
        char c = code[i];
        if (c == '"') quoted = !quoted;
        // Quoted text is literal, so 0 "days" has no date part.
        if (quoted) continue;
        // A backslash, _ or * governs the next character, which is skipped with it, so the d in \d
        // does not count.
        if (c == '\\' || c == '_' || c == '*') {
            ++i;
            continue;
        }
        if (c == '[') ++bracket;
        if (c == ']' && bracket > 0) --bracket;
        // Bracketed text is ignored, so "[Red]0", though it contains a d, is no date.
        if (bracket) continue;
        if (c == 'd' || c == 'D' || c == 'm' || c == 'M' || c == 'y' || c == 'Y') return true;
    }
    return false;
}

// For each cell style, whether it shows a date.
std::vector<bool> dateStyles(Package& package) {
    std::vector<bool> out;
    auto part = package.part("xl/styles.xml");
    if (!part) return out;
    pugi::xml_document doc = parse(*part, "xl/styles.xml");
    pugi::xml_node sheet = child(doc, "styleSheet");
    std::unordered_map<int, std::string> codes;
    eachChild(child(sheet, "numFmts"), "numFmt", [&](const pugi::xml_node& f) {
        codes[f.attribute("numFmtId").as_int(-1)] = f.attribute("formatCode").value();
    });
    // One entry per xf in order, so a cell's s attribute indexes this vector directly. A style
    // past its end is not a date.
    eachChild(child(sheet, "cellXfs"), "xf", [&](const pugi::xml_node& xf) {
        int id = xf.attribute("numFmtId").as_int(0);
        auto code = codes.find(id);
        out.push_back(isDateFormat(id, code == codes.end() ? std::string() : code->second));
    });
    return out;
}

bool uses1904(Package& package) {
    auto workbook = package.part("xl/workbook.xml");
    // Dereferenced unchecked: it relies on firstSheetPath having already raised when workbook.xml
    // is missing, so it must run after it.
    pugi::xml_document doc = parse(*workbook, "xl/workbook.xml");
    pugi::xml_attribute a = child(child(doc, "workbook"), "workbookPr").attribute("date1904");
    std::string_view v = a.value();
    // Only "1" or "true" select the 1904 system; a missing attribute means 1900.
    return v == "1" || v == "true";
}

// "BC12" as the zero-based column 54 and row 11; false for anything else.
bool cellReference(std::string_view ref, size_t& column, size_t& row) {
    size_t i = 0, col = 0;
    // Only capital letters are read. The cap inside the loop stops a long run of letters before
    // col can overflow.
    while (i < ref.size() && ref[i] >= 'A' && ref[i] <= 'Z') {
        col = col * 26 + static_cast<size_t>(ref[i] - 'A' + 1);
        if (col > kMaxColumns) return false;
        ++i;
    }
    // Letters and then digits are both required, so "B" or "12" alone fail.
    if (i == 0 || i == ref.size()) return false;
    size_t r = 0;
    auto [end, ec] = std::from_chars(ref.data() + i, ref.data() + ref.size(), r);
    if (ec != std::errc() || end != ref.data() + ref.size() || r == 0 || r > kMaxRows) return false;
    column = col - 1;
    row = r - 1;
    return true;
}

bool parseNumber(std::string_view text, double& out) {
    if (text.empty()) return false;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    // The whole text must be a finite number: trailing characters, or a value like 1e400 that
    // from_chars reports out of range, give false.
    return ec == std::errc() && end == text.data() + text.size() && std::isfinite(out);
}

// An automation date from a serial of the 1900 system (which counts a
// 29 February 1900 that never was) or of the 1904 one.
double automationDate(double serial, bool from1904) {
    if (from1904) return serial + 1462;
    // 1900 serials below 61 come before the phantom day and move up one: serial 1 gives 2, while
    // 61 and above are unchanged. A 1904 serial of 0 gives 1462.
    return serial < 61 ? serial + 1 : serial;
}

}  // namespace

Sheet readXlsx(std::span<const uint8_t> bytes) {
    Package package(bytes);
    const std::string path = firstSheetPath(package);
    // Must follow firstSheetPath, which has already made sure that workbook.xml exists.
    const bool from1904 = uses1904(package);
    const std::vector<std::string> strings = sharedStrings(package);
    const std::vector<bool> dates = dateStyles(package);
    auto part = package.part(path);
    if (!part) damaged("Липсва първият лист.");
    pugi::xml_document doc = parse(*part, path);
    pugi::xml_node data = child(child(doc, "worksheet"), "sheetData");

    // Rows by their number, each with its filled cells by their column (a
    // cell far to the right costs nothing until the headings reach it).
    using Cells = std::vector<std::pair<size_t, Cell>>;
    std::vector<std::pair<size_t, Cells>> rows;
    size_t nextRow = 0;
    eachChild(data, "row", [&](const pugi::xml_node& rowNode) {
        // A row without r follows the one before it, so a first row without r is index 0.
        size_t rowIndex = nextRow;
        if (pugi::xml_attribute r = rowNode.attribute("r")) {
            size_t n = 0;
            std::string_view v = r.value();
            auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
            if (ec != std::errc() || end != v.data() + v.size() || n == 0 || n > kMaxRows)
                damaged("Невалиден номер на ред.");
            rowIndex = n - 1;
        }
        // Row numbers must strictly increase: a repeated or earlier row raises rather than being
        // merged.
        if (!rows.empty() && rowIndex <= rows.back().first) damaged("Редовете не са подредени.");
        if (rows.size() >= kMaxRows) damaged("Листът има повече редове от допустимото.");
        nextRow = rowIndex + 1;
        Cells cells;
        size_t nextColumn = 0;
        eachChild(rowNode, "c", [&](const pugi::xml_node& c) {
            // A cell without r takes the next column. One with r must lie in its own row, so "A5"
            // inside row 3 raises.
            size_t column = nextColumn, rowOfCell = rowIndex;
            if (pugi::xml_attribute r = c.attribute("r")) {
                if (!cellReference(r.value(), column, rowOfCell) || rowOfCell != rowIndex)
                    damaged("Невалиден адрес на клетка.");
            }
            // Columns strictly increase, so cells stay sorted by column; the width and the dense
            // fill below rely on that.
            if (column < nextColumn) damaged("Клетките не са подредени.");
            if (column >= kMaxColumns) damaged("Листът има повече колони от допустимото.");
            nextColumn = column + 1;
            std::string_view type = c.attribute("t").value();
            std::string_view value = child(c, "v").text().get();
            Cell cell;
            if (type == "s") {
                size_t index = 0;
                auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), index);
                if (ec != std::errc() || end != value.data() + value.size() ||
                    index >= strings.size())
                    damaged("Невалидна препратка към текст.");
                cell.kind = Cell::Kind::Text;
                cell.text = strings[index];
            } else if (type == "inlineStr") {
                cell.kind = Cell::Kind::Text;
                cell.text = itemText(child(c, "is"));
            } else if (type == "str") {
                cell.kind = Cell::Kind::Text;
                cell.text = std::string(value);
            } else if (type == "b") {
                cell.kind = Cell::Kind::Boolean;
                // Only "1" is true; any other value, "true" included, gives false.
                cell.flag = value == "1";
            } else if (type == "e") {
                // An error value (#N/A, #DIV/0!) reads as empty.
            } else if (!value.empty()) {
                double n = 0;
                if (!parseNumber(value, n)) damaged("Невалидно число в клетка.");
                size_t style = c.attribute("s").as_uint(0);
                // A number in a date style becomes a Date only from 0 up to below 2958466. Outside
                // that range it stays a Number with its text.
                if (style < dates.size() && dates[style] && n >= 0 && n < 2958466) {
                    cell.kind = Cell::Kind::Date;
                    cell.number = automationDate(n, from1904);
                } else {
                    cell.kind = Cell::Kind::Number;
                    cell.number = n;
                    cell.text = std::string(value);
                }
            }
            // Empty cells, such as error values or cells without a value, are not stored.
            if (cell.kind != Cell::Kind::Empty) cells.emplace_back(column, std::move(cell));
        });
        rows.emplace_back(rowIndex, std::move(cells));
    });

    Sheet sheet;
    // The headings are the first row of the sheet; a sheet whose first row
    // is empty has none.
    size_t width = 0;
    // Headings exist only when the first stored row is row 0 and has a filled cell. As cells are
    // sorted, width is one past the last one: B1 and E1 filled give width 5.
    if (!rows.empty() && rows.front().first == 0 && !rows.front().second.empty())
        width = rows.front().second.back().first + 1;
    sheet.headings.assign(width, {});
    if (width > 0) {
        for (const auto& [column, h] : rows.front().second)
            if (h.kind == Cell::Kind::Text || h.kind == Cell::Kind::Number)
                sheet.headings[column] = h.text;
    }
    // With B1 and E1 filled, A, C and D become F1, F3 and F4. A text heading read as empty is
    // named the same way.
    for (size_t i = 0; i < width; ++i)
        if (sheet.headings[i].empty()) sheet.headings[i] = "F" + std::to_string(i + 1);
    if (width == 0) return sheet;
    size_t cellCount = 0;
    for (auto& [index, cells] : rows) {
        // Row 0 holds the headings, not a record.
        if (index == 0) continue;
        std::vector<Cell> dense;
        for (auto& [column, cell] : cells) {
            // Cells are sorted, so the first one beyond the width ends the row.
            if (column >= width) break;
            // A row's cells are only allocated at its first cell within the width, so rows filled
            // only to the right of the headings cost nothing and are left out. cellCount grows by
            // the whole width per kept row and is checked before resizing.
            if (dense.empty()) {
                cellCount += width;
                if (cellCount > kMaxCells) damaged("Листът е по-голям от допустимото.");
                dense.resize(width);
            }
            dense[column] = std::move(cell);
        }
        if (!dense.empty()) sheet.rows.push_back(std::move(dense));
    }
    return sheet;
}

}  // namespace pelta::workbook

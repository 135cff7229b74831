// Text with separators (.csv, .txt): UTF-8 or, failing that, Windows-1251;
// quoted fields may hold separators, line breaks and doubled quotes. Every
// value is text: the file says nothing of types.
#include <unicode/ucnv.h>

#include <memory>

#include "framework/workbook/workbook.h"
#include "platform/automation/error.h"
#include "platform/data/variant_bytes.h"

namespace pelta::workbook {

namespace {

// Marked [[noreturn]], so every check below that calls it ends the read with errc::InvalidData,
// and the code after a check may assume it passed.
[[noreturn]] void refuse(const std::string& why) {
    raise(errc::InvalidData, "Файлът не може да бъде прочетен като текст с разделители. " + why,
          "Workbook");
}

std::string fromWindows1251(std::string_view bytes) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UConverter, decltype(&ucnv_close)> from(ucnv_open("windows-1251", &status),
                                                            &ucnv_close);
    if (U_FAILURE(status)) refuse("Кодировката windows-1251 не е налична.");
    std::unique_ptr<UConverter, decltype(&ucnv_close)> to(ucnv_open("UTF-8", &status), &ucnv_close);
    if (U_FAILURE(status)) refuse("Кодировката UTF-8 не е налична.");
    // Every byte of Windows-1251 takes at most three bytes of UTF-8.
    std::string out(bytes.size() * 3 + 1, '\0');
    int32_t n = ucnv_convert("UTF-8", "windows-1251", out.data(), static_cast<int32_t>(out.size()),
                             bytes.data(), static_cast<int32_t>(bytes.size()), &status);
    if (U_FAILURE(status)) refuse("Текстът не е в UTF-8, нито в windows-1251.");
    out.resize(static_cast<size_t>(n));
    return out;
}

// The separator the first line uses most, outside quotes: ';' when none.
char separatorOf(std::string_view text) {
    // Ties keep the earlier candidate, so ';' wins them; for "a,b;c,d" commas count 2 against 1
    // and ',' is chosen. A quote toggles the quoted state, so separators inside quotes are not
    // counted.
    size_t counts[3] = {0, 0, 0};
    const char candidates[3] = {';', ',', '\t'};
    bool quoted = false;
    for (char c : text) {
        if (c == '"') quoted = !quoted;
        if (quoted) continue;
        if (c == '\n' || c == '\r') break;
        for (int i = 0; i < 3; ++i)
            if (c == candidates[i]) ++counts[i];
    }
    int best = 0;
    for (int i = 1; i < 3; ++i)
        if (counts[i] > counts[best]) best = i;
    return candidates[best];
}

}  // namespace

Sheet readSeparatedText(std::span<const uint8_t> bytes) {
    // Files above 256 MiB are refused before any copy is made.
    if (bytes.size() > (size_t{256} << 20)) refuse("Файлът е по-голям от допустимото.");
    std::string_view raw(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (raw.substr(0, 3) == "\xEF\xBB\xBF") raw.remove_prefix(3);
    if (raw.find('\0') != std::string_view::npos)
        refuse("Файлът съдържа двоични данни, а не текст.");
    std::string converted;
    // Text that is not valid UTF-8 is converted whole; `converted` must outlive the parse because
    // raw then views it.
    if (!isValidUtf8(raw)) {
        converted = fromWindows1251(raw);
        raw = converted;
    }
    const char separator = separatorOf(raw);

    std::vector<std::vector<std::string>> records;
    std::vector<std::string> fields;
    std::string field;
    bool quoted = false, fieldStarted = false;
    size_t cells = 0;
    auto endField = [&] {
        fields.push_back(std::move(field));
        field.clear();
        fieldStarted = false;
        if (fields.size() > kMaxColumns) refuse("Редът има повече колони от допустимото.");
    };
    auto endRecord = [&] {
        endField();
        cells += fields.size();
        // The first record holds the headings, hence kMaxRows + 1 records are allowed.
        if (records.size() >= kMaxRows + 1 || cells > kMaxCells)
            refuse("Файлът е по-голям от допустимото.");
        records.push_back(std::move(fields));
        fields.clear();
    };
    for (size_t i = 0; i < raw.size(); ++i) {
        const char c = raw[i];
        // Inside quotes every character, line breaks and separators too, goes into the field; a
        // doubled quote yields one quote, and a single one ends the quoting. Characters after the
        // closing quote still join the same field.
        if (quoted) {
            if (c != '"') {
                field += c;
            } else if (i + 1 < raw.size() && raw[i + 1] == '"') {
                field += '"';
                ++i;
            } else {
                quoted = false;
            }
            continue;
        }
        // A quote opens quoting only at a field's start; elsewhere it is an ordinary character.
        if (c == '"' && !fieldStarted) {
            quoted = fieldStarted = true;
        } else if (c == separator) {
            endField();
        } else if (c == '\r' || c == '\n') {
            // CR LF counts as one line break; a lone CR or LF ends a record too, so a blank line
            // becomes a record of one empty field.
            if (c == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') ++i;
            endRecord();
        } else {
            field += c;
            fieldStarted = true;
        }
    }
    if (quoted) refuse("Кавичките в последния ред не са затворени.");
    // Finishes a last line that has no line break; text ending with one leaves nothing pending.
    if (fieldStarted || !fields.empty()) endRecord();

    Sheet sheet;
    if (records.empty()) return sheet;
    std::vector<std::string>& headings = records.front();
    size_t width = 0;
    // The width runs to the last non-empty heading; for "Code;;Name;" it is 3, and the headings
    // are Code, F2 and Name.
    for (size_t i = 0; i < headings.size(); ++i)
        if (!headings[i].empty()) width = i + 1;
    for (size_t i = 0; i < width; ++i)
        sheet.headings.push_back(headings[i].empty() ? "F" + std::to_string(i + 1) : headings[i]);
    if (width == 0) return sheet;
    // Fields beyond the width are dropped, short rows leave their later cells as constructed, and
    // rows with no text within the width, such as blank lines, are skipped.
    for (size_t r = 1; r < records.size(); ++r) {
        std::vector<Cell> row(width);
        bool empty = true;
        for (size_t i = 0; i < width && i < records[r].size(); ++i) {
            if (records[r][i].empty()) continue;
            row[i].kind = Cell::Kind::Text;
            row[i].text = std::move(records[r][i]);
            empty = false;
        }
        if (!empty) sheet.rows.push_back(std::move(row));
    }
    return sheet;
}

}  // namespace pelta::workbook

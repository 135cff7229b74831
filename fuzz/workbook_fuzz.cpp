// Reads an untrusted workbook (.xlsx or text with separators) and turns its
// first sheet into the import's recordsets; reads the sheet bytes the .xls
// reader's process answers. Only pelta::Error may escape the readers, and
// every row read must be as wide as the headings. (An .xls itself is read in
// a process of its own, which may die without harm: not fuzzed here.)
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>

#include "framework/workbook/sheet_bytes.h"
#include "framework/workbook/workbook.h"
#include "platform/automation/error.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace pelta;
    const std::span<const uint8_t> bytes(data, size);
    constexpr uint8_t kCompound[] = {0xD0, 0xCF, 0x11, 0xE0};
    workbook::Sheet sheet;
    try {
        if (size >= 4 && std::memcmp(data, "PXLS", 4) == 0) {
            sheet = workbook::decodeSheet(bytes);
        } else if (size >= 4 && std::memcmp(data, kCompound, 4) == 0) {
            return 0;
        } else {
            sheet = workbook::readWorkbook(bytes);
        }
    } catch (const Error&) {
        return 0;
    }
    for (const auto& row : sheet.rows)
        if (row.size() != sheet.headings.size()) std::abort();
    // Whatever a reader gives, the import's recordsets take.
    auto records = workbook::dataRecordset(sheet);
    if (records->recordCount() != static_cast<int64_t>(sheet.rows.size())) std::abort();
    if (workbook::columnsRecordset(sheet)->recordCount() !=
        static_cast<int64_t>(sheet.headings.size()))
        std::abort();
    // What decodes encodes back to the same sheet.
    if (workbook::decodeSheet(workbook::encodeSheet(sheet)).headings != sheet.headings)
        std::abort();
    return 0;
}

// Reads an untrusted workbook (.xlsx, .xls or text with separators) and turns
// its first sheet into the import's recordsets. Only pelta::Error may escape
// the readers, and every row read must be as wide as the headings.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "framework/workbook/workbook.h"
#include "platform/automation/error.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace pelta;
    workbook::Sheet sheet;
    try {
        sheet = workbook::readWorkbook(std::span<const uint8_t>(data, size));
    } catch (const Error&) {
        return 0;
    }
    for (const auto& row : sheet.rows)
        if (row.size() != sheet.headings.size()) std::abort();
    auto records = workbook::dataRecordset(sheet);
    if (records->recordCount() != static_cast<int64_t>(sheet.rows.size())) std::abort();
    if (workbook::columnsRecordset(sheet)->recordCount() !=
        static_cast<int64_t>(sheet.headings.size()))
        std::abort();
    return 0;
}

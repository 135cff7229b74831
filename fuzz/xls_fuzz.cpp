// Reads an untrusted .xls workbook as the import does: through the reader's
// own process (pelta-xls-reader beside this program, or PELTA_XLS_READER).
// Whatever the bytes do to that process, the asking one gets the sheet or a
// refusal told in words (pelta::Error), and a sheet read is as wide as its
// headings and fills the import's recordsets.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

#include "framework/workbook/workbook.h"
#include "platform/automation/error.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace pelta;
    // Every input is a compound file: the signature is set on its first bytes.
    constexpr uint8_t kCompound[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    std::vector<uint8_t> bytes(data, data + size);
    if (bytes.size() < sizeof kCompound) bytes.resize(sizeof kCompound);
    std::memcpy(bytes.data(), kCompound, sizeof kCompound);
    workbook::Sheet sheet;
    try {
        sheet = workbook::readWorkbook(std::span<const uint8_t>(bytes));
    } catch (const Error& e) {
        if (e.description().empty()) std::abort();
        return 0;
    }
    for (const auto& row : sheet.rows)
        if (row.size() != sheet.headings.size()) std::abort();
    if (workbook::dataRecordset(sheet)->recordCount() != static_cast<int64_t>(sheet.rows.size()))
        std::abort();
    return 0;
}

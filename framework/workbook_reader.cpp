/*
 * Reads a workbook file into memory and hands its bytes to workbook::readWorkbook, then turns the
 * sheet into the import's data and column recordsets. A missing, oversized or unreadable file, or
 * a pelta::Error from the parser, makes it return false with Reason set to a message; Data and
 * Columns are assigned only after parsing succeeds.
 */
#include "framework/workbook_reader.h"

#include <filesystem>
#include <fstream>
#include <vector>

#include "framework/workbook/workbook.h"
#include "platform/automation/error.h"

namespace pelta::fw {

bool WorkbookReader::Read(const std::string& FileName, PeltaNom15::RecordsetRef& Data,
                          PeltaNom15::RecordsetRef& Columns, std::string& Reason) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // With an error code passed, a failed check answers false, so a missing path and a directory
    // are both refused here.
    if (FileName.empty() || !fs::is_regular_file(FileName, ec)) {
        Reason = "Липсва посоченият файл.";
        return false;
    }
    const auto size = fs::file_size(FileName, ec);
    // The size is checked before the buffer is allocated, so the limit of 64 << 20 = 67,108,864
    // bytes also bounds memory.
    if (ec || size > kMaxFileSize) {
        Reason = "Файлът е по-голям от 64 MB.";
        return false;
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    std::ifstream in(FileName, std::ios::binary);
    // Reading exactly size bytes fails if the file shrank after file_size was taken.
    if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size))) {
        Reason = "Файлът не може да бъде прочетен.";
        return false;
    }
    try {
        const workbook::Sheet sheet = workbook::readWorkbook(bytes);
        Data = workbook::dataRecordset(sheet);
        Columns = workbook::columnsRecordset(sheet);
        return true;
    } catch (const pelta::Error& e) {
        Reason = e.description();
        return false;
    }
}

}  // namespace pelta::fw

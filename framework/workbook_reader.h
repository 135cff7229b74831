// The spreadsheet reader the library creates by name: a workbook file read
// through pelta_workbook into the import's two recordsets.
#pragma once

#include "library/contracts/Workbook.h"

namespace pelta::fw {

class WorkbookReader final : public PeltaNom15::IWorkbookReader {
public:
    // The largest file read (bytes); a larger one is refused.
    static constexpr size_t kMaxFileSize = size_t{64} << 20;

    bool Read(const std::string& FileName, PeltaNom15::RecordsetRef& Data,
              PeltaNom15::RecordsetRef& Columns, std::string& Reason) override;
};

}  // namespace pelta::fw

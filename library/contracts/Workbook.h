// The host's spreadsheet reader as the library sees it: the first sheet of a
// workbook read into an import's data and structure recordsets.
#pragma once

#include <string>

#include "library/contracts/Extenders.h"
#include "platform/automation/object.h"

namespace PeltaNom15 {

inline constexpr const char* kProgIdWorkbookReader = "PeltaFramework.WorkbookReader";

class IWorkbookReader : public virtual pelta::Object {
public:
    // Reads the first sheet of `FileName`: `Data` gets "ZonID", a field per
    // heading and "ZonErr", a row per further row; `Columns` gets "SeqNo",
    // "XlsField" and "OwnField", a row per heading. False, with `Reason` a
    // person can read, for a file that is missing, too large, damaged or not
    // a workbook.
    virtual bool Read(const std::string& FileName, RecordsetRef& Data, RecordsetRef& Columns,
                      std::string& Reason) = 0;
};

}  // namespace PeltaNom15

// A sheet of labels: what the report host needs beyond a layout to print a
// label report. The detail is printed in columns side by side, the first
// positions of the first page may stay empty (labels already used), and
// some picture controls are drawn as barcodes. The host's report extender
// answers it (pelta::query from IReportExtender).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/automation/object.h"

namespace PeltaNom15 {

struct ReportSheet {
    int32_t Columns = 1;     // details side by side
    double ColumnWidth = 0;  // millimetres between their left edges
    int32_t Skip = 0;        // positions of the first page left empty
    // Picture controls drawn as the bars of their field's value in the
    // symbology their Format names ("EAN-13", "EAN-8", "UPC-A", "UPC-E",
    // "EAN-128", "Code 128").
    std::vector<std::string> Barcodes;
};

class IReportSheetExtender : public virtual pelta::Object {
public:
    // Holds for the layouts set after it as well.
    virtual void SetSheet(const ReportSheet& Sheet) = 0;
};

}  // namespace PeltaNom15

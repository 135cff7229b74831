// The layouts of the shelf labels, declared as data for the framework's report
// host: arLabelsSmall and arLabelsLarge, one label each in the detail, which
// the host prints in as many columns as the sheet takes.
#pragma once

#include <cstdint>

#include "library/contracts/Report.h"
#include "library/contracts/ReportSheet.h"

namespace PeltaNom15 {

// 2 the large labels; any other view the small ones. A width or height (mm)
// of 0 keeps the layout's own; the label's boxes follow the size.
struct LabelsSheet {
    report::Layout Layout;
    ReportSheet Sheet;  // one column of the label's width; the barcode picture
};
LabelsSheet LabelsLayout(int32_t RepView, double Width = 0, double Height = 0);

}  // namespace PeltaNom15

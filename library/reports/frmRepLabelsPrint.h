// The filter of the shelf labels ("Печат на етикети"): the value lists of its
// selectors ("GetNomRepLabelsPrintFilter": "Shelves", "PriceList",
// "ItmTypes", "ItmDimensions", "ItmDimValues") and the parameters it writes
// into the report's parameter bag `Params` (RepView, Shelves, PriceList,
// GrpDimension, Contragents, Items, ItmDimensions, ItmTypes, Used,
// LabelWidth, LabelHeight, Copies).
#pragma once

#include "library/reports/cReportFilter.h"

namespace PeltaNom15 {

class frmRepLabelsPrint final : public cReportFilter {
public:
    frmRepLabelsPrint();
};

}  // namespace PeltaNom15

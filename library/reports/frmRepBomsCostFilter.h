// The filter of the cost through bills of materials ("Филтър"): the day of
// the last delivery prices, the price list type, the kind of report
// (1 analytic, 2 synthetic), the dimension the rows are pooled by, the
// products, the dimension values and the item types. Its lists come from
// "GetNomBomsCostFilter" ("PriceListType", "ItmTypes", "ItmDimensions",
// "ItmDimValues").
#pragma once

#include "library/reports/cReportFilter.h"

namespace PeltaNom15 {

class frmRepBomsCostFilter final : public cReportFilter {
public:
    frmRepBomsCostFilter();
    // No price list: "Невалидна ценова листа"; no kind: "Невалиден тип".
    Refusal Check() const override;
    std::string Describe() const override;
};

}  // namespace PeltaNom15

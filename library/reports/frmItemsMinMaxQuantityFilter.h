// The filter of the minimum and maximum quantities reached ("Филтър"): the
// store (none: every store), the period of the sold quantities, which
// limits reached, the products, the dimension values and the item types.
// Its lists come from "GetNomItmMinMaxQuantityFilter" ("CgStore",
// "ItemType", "ItmDimensions", "ItmDimValues").
#pragma once

#include "library/reports/cReportFilter.h"

namespace PeltaNom15 {

class frmItemsMinMaxQuantityFilter final : public cReportFilter {
public:
    frmItemsMinMaxQuantityFilter();
    // A period whose start is after its end is refused.
    Refusal Check() const override;
    // "Склад: (Всички); Достигнати количества: Минимални" and the period.
    std::string Describe() const override;
};

}  // namespace PeltaNom15

// The filter of the reserved quantities ("Филтър"): the period of the
// reservations, the store, the stores whose stock is shown beside them, the
// kind of rows (all, only the delivered, only the still reserved), the
// products by choice, dimension values, type and measure, and the
// contragents by choice, department, type and dimension values. Its lists
// come from "GetNomRepItemsReservedFilter" ("Store", "ItmTypes",
// "ItmDimensions", "ItmDimValues", "Measures", "CgTypes", "CgDimensions",
// "CgDimValues").
#pragma once

#include "library/reports/cReportFilter.h"

namespace PeltaNom15 {

class frmRepItemsReservedFilter final : public cReportFilter {
public:
    frmRepItemsReservedFilter();
    // A period whose start is after its end, and no kind of rows, are
    // refused.
    Refusal Check() const override;
    // "Период: 01.02.2026 - 28.02.2026; Склад: (Всички); Тип: Всички" and
    // the stores of the calculation.
    std::string Describe() const override;

    // The kinds of rows ("RepType"), numbered from 1.
    static constexpr const char* kKinds[] = {"Всички", "Само издължени", "Само запазени"};
};

}  // namespace PeltaNom15

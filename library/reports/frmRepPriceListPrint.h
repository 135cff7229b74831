// The filter of the printed price lists ("Филтър"): the view chosen by its
// option buttons, the price lists, schemas, stores, texts and options, and
// the value lists of its selectors ("GetNomRepPriceListPrintFilter":
// "Store", "PriceList", "TO", "ItmTypes", "ItmDimensions", "ItmDimValues").
// It writes the report's parameter bag `Params`.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "library/reports/cReportFilter.h"

namespace PeltaNom15 {

class frmRepPriceListPrint final : public cReportFilter {
public:
    frmRepPriceListPrint();

    // An option button of the view (obRWClientPL, obRWClientOF, obMarjPrice,
    // obRWClientLogo, obWithAvailability, obRWBillaPL).
    void SetOption(const std::string& Option, bool Value);
    // The view: the first option set among 3, 2, 4, 5, 6, else 1.
    int32_t RepView() const;

    // Writes every parameter, RepView included, into `Params`.
    void WriteParams(pelta::PropertyBag& Params) const override;
    // Takes the parameters of a preset back (those it lacks are cleared).
    void ReadParams(pelta::PropertyBag& Params) override;

private:
    std::map<std::string, bool> m_oOptions;
};

}  // namespace PeltaNom15

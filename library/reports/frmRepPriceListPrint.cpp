/*
 * Keeps the view of the price-list print as a set of option-button flags and turns them into the
 * single RepView number, which is written with the other parameters. SetOption records each
 * button's state. RepView picks the first flag that is set, going by a fixed table. ReadParams
 * lets the base filter restore the rest, then turns a stored RepView back into its one matching
 * flag. A button missing from the table, such as obRWClientPL, is stored but never changes the
 * view, which then falls back to 1.
 */
#include "library/reports/frmRepPriceListPrint.h"

#include "platform/data/propertybag.h"

namespace PeltaNom15 {

namespace {

const ClassCreator s_oRegistered = RegisterFormClass("frmRepPriceListPrint", [] {
    return pelta::ObjectRef(pelta::makeRef<frmRepPriceListPrint>());
});

// The options in the order they are tested, with the view each chooses.
constexpr std::pair<const char*, int32_t> kViewOptions[] = {{"obMarjPrice", 3},
                                                            {"obRWClientOF", 2},
                                                            {"obRWClientLogo", 4},
                                                            {"obWithAvailability", 5},
                                                            {"obRWBillaPL", 6}};

}  // namespace

frmRepPriceListPrint::frmRepPriceListPrint()
    : cReportFilter("frmRepPriceListPrint", "GetNomRepPriceListPrintFilter",
                    {"VAT",
                     "Promotions",
                     "WithDifferences",
                     "MarjVisualization",
                     "Items",
                     "ItmDimensions",
                     "ItmTypes",
                     "FD",
                     "TD",
                     "Pricelist1",
                     "Pricelist2",
                     "Pricelist3",
                     "TO1",
                     "TO2",
                     "TO3",
                     "PriceListName1",
                     "PriceListName2",
                     "PriceListName3",
                     "DurationTimeFrom",
                     "DurationTimeTo",
                     "Store1",
                     "Store2",
                     "Store3",
                     "PersonAddress",
                     "FormName",
                     "PersonName",
                     "SerialNumbers",
                     "Logo",
                     "DPI",
                     "OfferNo",
                     "Head",
                     "Contragents",
                     "Labels"}) {}

void frmRepPriceListPrint::SetOption(const std::string& Option, bool Value) {
    m_oOptions[Option] = Value;
}

int32_t frmRepPriceListPrint::RepView() const {
    for (const auto& [option, view] : kViewOptions) {
        auto found = m_oOptions.find(option);
        // A flag stored as false counts as unset, so SetOption(option, false) is enough to drop a
        // view.
        if (found != m_oOptions.end() && found->second) return view;
    }
    return 1;
}

void frmRepPriceListPrint::WriteParams(pelta::PropertyBag& Params) const {
    Params.writeProperty("RepView", pelta::Variant(RepView()));
    cReportFilter::WriteParams(Params);
}

void frmRepPriceListPrint::ReadParams(pelta::PropertyBag& Params) {
    cReportFilter::ReadParams(Params);
    // The flags are cleared before they are rebuilt, so a preset without RepView gives view 1
    // instead of keeping the previous buttons.
    m_oOptions.clear();
    if (Params.hasProperty("RepView")) {
        int32_t view = Params.readProperty("RepView").toLong();
        // RepView 5 sets only obWithAvailability. A value with no table entry, such as 1 or 7,
        // sets none, and RepView() then returns 1.
        for (const auto& [option, v] : kViewOptions)
            if (v == view) m_oOptions[option] = true;
    }
}

}  // namespace PeltaNom15

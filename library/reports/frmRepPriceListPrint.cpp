#include "library/reports/frmRepPriceListPrint.h"

#include "library/frame/mdBllCall.h"
#include "library/frame/mdErrorHandling.h"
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

// Every parameter the filter keeps, as `Params` names it.
constexpr const char* kParams[] = {"VAT",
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
                                   "Labels"};

}  // namespace

bool frmRepPriceListPrint::Init(IBllConnection* Connection) {
    try {
        Load();
        auto response = CallBll(nullptr, Connection, "GetNomRepPriceListPrintFilter");
        if (!response) return false;
        for (const char* name :
             {"Store", "PriceList", "TO", "ItmTypes", "ItmDimensions", "ItmDimValues"})
            m_oLists[name] = RecordsetProperty(response.get(), name);
        return true;
    } catch (...) {
        mdErrorHandling::RaiseError("Init", "frmRepPriceListPrint");
    }
    return false;
}

RecordsetRef frmRepPriceListPrint::List(const std::string& Name) const {
    auto found = m_oLists.find(Name);
    return found == m_oLists.end() ? RecordsetRef() : found->second;
}

void frmRepPriceListPrint::SetOption(const std::string& Option, bool Value) {
    m_oOptions[Option] = Value;
}

int32_t frmRepPriceListPrint::RepView() const {
    for (const auto& [option, view] : kViewOptions) {
        auto found = m_oOptions.find(option);
        if (found != m_oOptions.end() && found->second) return view;
    }
    return 1;
}

void frmRepPriceListPrint::SetValue(const std::string& Name, const pelta::Variant& Value) {
    m_oValues[Name] = Value;
}

pelta::Variant frmRepPriceListPrint::Value(const std::string& Name) const {
    auto found = m_oValues.find(Name);
    return found == m_oValues.end() ? pelta::Variant() : found->second;
}

void frmRepPriceListPrint::WriteParams(pelta::PropertyBag& Params) const {
    Params.writeProperty("RepView", pelta::Variant(RepView()));
    for (const char* name : kParams) {
        auto found = m_oValues.find(name);
        if (found != m_oValues.end()) Params.writeProperty(name, found->second);
    }
}

void frmRepPriceListPrint::ReadParams(pelta::PropertyBag& Params) {
    // A preset holds the whole filter: what it lacks is cleared.
    m_oValues.clear();
    for (const char* name : kParams)
        if (Params.hasProperty(name)) m_oValues[name] = Params.readProperty(name);
    m_oOptions.clear();
    if (Params.hasProperty("RepView")) {
        int32_t view = Params.readProperty("RepView").toLong();
        for (const auto& [option, v] : kViewOptions)
            if (v == view) m_oOptions[option] = true;
    }
}

void frmRepPriceListPrint::Terminate() {
    m_oLists.clear();
    Unload();
}

}  // namespace PeltaNom15

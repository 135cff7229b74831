/*
 * Registers the reserved-quantities filter under its class name and gives the base filter its list
 * call and the parameters it keeps. It checks the period and the kind of rows before the report
 * runs, and it writes the one-line description of the choices. Describe takes the store names from
 * the "Store" list, so that list must be loaded before any names appear.
 */
#include "library/reports/frmRepItemsReservedFilter.h"

#include "library/frame/mdGlobals.h"
#include "library/reports/cReportScreen.h"
#include "platform/data/propertybag.h"

namespace PeltaNom15 {

namespace {

// Because the creator is the initializer of a namespace-scope constant, the class becomes known by
// name when this file's static objects are initialized.
const ClassCreator s_oRegistered = RegisterFormClass("frmRepItemsReservedFilter", [] {
    return pelta::ObjectRef(pelta::makeRef<frmRepItemsReservedFilter>());
});

// The names of the keys joined by U+0001 among the rows of `Rows`, by ", ".
std::string ListNames(const RecordsetRef& Rows, const std::string& Keys) {
    std::string names;
    // Take Keys "a\x01b". The first pass takes "a" (from 0, end 1). The second takes "b" (from 2,
    // end npos becomes 3). Then from is 4 and the loop stops. An empty Keys gives "", and a
    // trailing U+0001 never looks up an empty key.
    for (size_t from = 0; from < Keys.size();) {
        size_t end = Keys.find('\x01', from);
        if (end == std::string::npos) end = Keys.size();
        const std::string name = ListName(Rows, Keys.substr(from, end - from));
        // A key with no name in Rows is skipped, so the result never holds a doubled ", ".
        if (!name.empty()) names += (names.empty() ? "" : ", ") + name;
        from = end + 1;
    }
    return names;
}

}  // namespace

frmRepItemsReservedFilter::frmRepItemsReservedFilter()
    : cReportFilter(
          "frmRepItemsReservedFilter", "GetNomRepItemsReservedFilter",
          {"FD", "TD", "CgStore", "RepType", "StoreSaldoCgStore", "Items", "ItmDimensions",
           "ItmTypes", "Measures", "CgList", "CgDeps", "CgDimensions", "CgTypes"}) {}

cReportFilter::Refusal frmRepItemsReservedFilter::Check() const {
    // The period is checked first, so a bad period is the refusal shown even when the kind is also
    // missing.
    if (auto refusal = ReportPeriodRefusal(Value("FD"), Value("TD")); !refusal.Text.empty())
        return refusal;
    const int32_t kind = C2Lng(Value("RepType"));
    // RepType counts from 1 into kKinds, so 0 (nothing chosen) and anything above 3 are refused.
    if (kind < 1 || kind > 3) return {"Моля изберете тип", {}, {}};
    return {};
}

std::string frmRepItemsReservedFilter::Describe() const {
    const std::string store = ListName(List("Store"), Text("CgStore"));
    const int32_t kind = C2Lng(Value("RepType"));
    std::string text = Printf("Склад: %1; Тип: %2", store.empty() ? std::string("(Всички)") : store,
                              std::string(kind >= 1 && kind <= 3 ? kKinds[kind - 1] : ""));
    const std::string from = ReportDateText(Value("FD")), to = ReportDateText(Value("TD"));
    // The period is put in front when either date gives text, so an open end still shows the dash.
    if (!from.empty() || !to.empty()) text = Printf("Период: %1 - %2; ", from, to) + text;
    const std::string stores = ListNames(List("Store"), Text("StoreSaldoCgStore"));
    if (!stores.empty()) text += Printf("; Наличност в: %1", stores);
    return text;
}

}  // namespace PeltaNom15

/*
 * Registers the filter of minimum and maximum quantities reached under its class name, tells the
 * base filter which operation fills its lists and which eight parameters it keeps, refuses a
 * period that starts after it ends, and builds the one-line description shown above the report.
 */
#include "library/reports/frmItemsMinMaxQuantityFilter.h"

#include "library/frame/mdGlobals.h"
#include "library/reports/cReportScreen.h"
#include "platform/data/propertybag.h"

namespace PeltaNom15 {

namespace {

const ClassCreator s_oRegistered = RegisterFormClass("frmItemsMinMaxQuantityFilter", [] {
    return pelta::ObjectRef(pelta::makeRef<frmItemsMinMaxQuantityFilter>());
});

}  // namespace

frmItemsMinMaxQuantityFilter::frmItemsMinMaxQuantityFilter()
    : cReportFilter(
          "frmItemsMinMaxQuantityFilter", "GetNomItmMinMaxQuantityFilter",
          {"Store", "FD", "TD", "ItmMinQuo", "ItmMaxQuo", "Items", "ItmDimensions", "ItmTypes"}) {}

cReportFilter::Refusal frmItemsMinMaxQuantityFilter::Check() const {
    return ReportPeriodRefusal(Value("FD"), Value("TD"));
}

std::string frmItemsMinMaxQuantityFilter::Describe() const {
    std::string store = ListName(List("CgStore"), Text("Store"));
    // Min alone and neither flag both read "Минимални"; only both flags on give the combined text,
    // and max alone gives "Максимални".
    const bool min = C2Bool(Value("ItmMinQuo")), max = C2Bool(Value("ItmMaxQuo"));
    std::string text = Printf("Склад: %1; Достигнати количества: %2",
                              store.empty() ? std::string("(Всички)") : store,
                              std::string(min && max ? "Минимални и максимални"
                                          : max      ? "Максимални"
                                                     : "Минимални"));
    const std::string from = ReportDateText(Value("FD")), to = ReportDateText(Value("TD"));
    // The sold period is added when either end is set, so an open end leaves its side of the dash
    // empty.
    if (!from.empty() || !to.empty()) text += Printf("; Продадено: %1 - %2", from, to);
    return text;
}

}  // namespace PeltaNom15

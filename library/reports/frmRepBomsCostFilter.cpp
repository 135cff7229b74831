/*
 * Registers the filter of BOM costs under its class name, names the operation that fills its lists
 * and the seven parameters it keeps, refuses a filter without a price list or with a report type
 * other than 1 or 2, and describes the chosen price list, type and pooling dimension.
 */
#include "library/reports/frmRepBomsCostFilter.h"

#include "library/frame/mdGlobals.h"
#include "library/reports/cReportScreen.h"
#include "platform/data/propertybag.h"

namespace PeltaNom15 {

namespace {

const ClassCreator s_oRegistered = RegisterFormClass("frmRepBomsCostFilter", [] {
    return pelta::ObjectRef(pelta::makeRef<frmRepBomsCostFilter>());
});

}  // namespace

frmRepBomsCostFilter::frmRepBomsCostFilter()
    : cReportFilter(
          "frmRepBomsCostFilter", "GetNomBomsCostFilter",
          {"TD", "RepType", "PriceList", "PoolItmDim", "Items", "ItmDimensions", "ItmTypes"}) {}

cReportFilter::Refusal frmRepBomsCostFilter::Check() const {
    // The price list is checked first, so a filter with both faults is refused only for the price
    // list.
    if (Text("PriceList").empty()) return {"Невалидна ценова листа", {}, {}};
    const int32_t type = C2Lng(Value("RepType"));
    if (type != 1 && type != 2) return {"Невалиден тип", {}, {}};
    return {};
}

std::string frmRepBomsCostFilter::Describe() const {
    std::string text =
        Printf("Ценова листа: %1; Тип: %2", ListName(List("PriceListType"), Text("PriceList")),
               std::string(C2Lng(Value("RepType")) == 2 ? "Синтетична" : "Аналитична"));
    const std::string pool = ListName(List("ItmDimensions"), Text("PoolItmDim"));
    // A PoolItmDim key not found in the dimensions list gives an empty name, so it adds nothing,
    // just like an empty one.
    if (!pool.empty()) text += Printf("; Обединени по: %1", pool);
    return text;
}

}  // namespace PeltaNom15

/*
 * Registers the shelf-label filter by its class name and gives the base filter its list call and
 * the twelve parameters it keeps. Its check and description are those of the base filter.
 */
#include "library/reports/frmRepLabelsPrint.h"

#include "platform/data/propertybag.h"

namespace PeltaNom15 {

namespace {

const ClassCreator s_oRegistered = RegisterFormClass(
    "frmRepLabelsPrint", [] { return pelta::ObjectRef(pelta::makeRef<frmRepLabelsPrint>()); });

}  // namespace

frmRepLabelsPrint::frmRepLabelsPrint()
    : cReportFilter("frmRepLabelsPrint", "GetNomRepLabelsPrintFilter",
                    {"RepView", "Shelves", "PriceList", "GrpDimension", "Contragents", "Items",
                     "ItmDimensions", "ItmTypes", "Used", "LabelWidth", "LabelHeight", "Copies"}) {}

}  // namespace PeltaNom15

// What the service's report operations share: a key among the keys a filter
// sends, and the lists of the item dimensions and their values a filter
// offers.
#pragma once

#include <string>

#include "bll/operations/operations.h"

namespace pelta::bll {

// A condition: `column` is among the keys joined by U+0001 in placeholder
// ?p, or ?p is empty (every key).
std::string amongKeys(const std::string& column, int p);
// "ItmDimensions" (the item dimensions) and "ItmDimValues" (the values of
// the default item dimension).
void answerItemDimensionLists(OperationContext& ctx);
// The reports of the items (ops_item_reports.cpp).
void registerItemReportOperations(OperationRegistry& r);

}  // namespace pelta::bll

// Prices the service forms itself: the rounding of formed prices (from
// rules/), and the prices and totals of bills of materials. All in exact
// decimals.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/automation/decimal.h"
#include "rules/price_forming.h"

namespace pelta::bll {

class Database;

// The rounding of formed prices (nom_roundtypes) is the rule the screens
// apply too.
using rules::roundFormedPrice;
using rules::RoundType;

// The current price of one base-measure unit of an item turned into
// `measureId` (the base measure when empty): the standard price (RatePrice)
// when set and above zero, else the weighted average over the stores
// (their value over their quantity) while the stores hold some; nothing when
// neither is known or the measure has no facet for the item.
std::optional<Decimal> componentPrice(Database& db, const std::string& itemId,
                                      const std::string& measureId);

// Prices every row of every bill of materials of `itemId` (only the bill
// `bomId` when given) anew from its component's current price (a row whose
// component has none keeps its price; without `fromComponents` every row
// keeps its price), then the row's totals and its values per unit of the
// bill, and the bill's count of rows and totals. Stamps what it changes with
// `userId` and `now`.
void recalcBomPrices(Database& db, const std::string& itemId, const std::string& userId, Date now,
                     const std::string& bomId = {}, bool fromComponents = true);

// Recounts the rows of the bills and sums their totals.
void refreshBomTotals(Database& db, const std::vector<std::string>& bomIds);

}  // namespace pelta::bll

// The six layouts of the printed price lists, declared as data for the
// framework's report host: client price list, client offer, price forming,
// price list with a logo, with availability, and for retail chains.
#pragma once

#include <cstdint>
#include <string>

#include "library/contracts/Report.h"

namespace PeltaNom15 {

enum PriceListView : int32_t {
    kViewClientPL = 1,
    kViewClientOffer = 2,
    kViewMarginPrice = 3,
    kViewLogo = 4,
    kViewAvailability = 5,
    kViewChains = 6,
};

// The layout of a view (1 to 6; any other number is the client price list).
report::Layout PriceListPrintLayout(int32_t View);

// The English caption of a Bulgarian caption of the layouts; empty when it
// has none.
std::string PriceListPrintEnglish(const std::string& Bulgarian);

}  // namespace PeltaNom15

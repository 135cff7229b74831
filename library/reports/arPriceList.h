// The printed price list of the price list forms ("Ценови листи"): the
// list's prices by product group, with and without VAT.
#pragma once

#include <cstdint>
#include <string>

#include "library/contracts/Bll.h"
#include "library/contracts/Extenders.h"
#include "library/contracts/Report.h"

namespace PeltaNom15 {

report::Layout PriceListLayout();

// Reads "RepNomPriceList" for the price list (`ID`, `PriceList`) and writes
// its PDF to `Path`; answers the pages written, 0 when the service refused.
int32_t PrintPriceList(IFormExtender* Form, IBllConnection* Connection, const std::string& ID,
                       const std::string& PriceList, const std::string& Path);

}  // namespace PeltaNom15

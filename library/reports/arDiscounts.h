// The printed list of a trade discount schema ("ТЪРГОВСКИ ОТСТЪПКИ"): its
// dimension values (printed bold) and its products, each with its discount.
#pragma once

#include <cstdint>
#include <string>

#include "library/contracts/Bll.h"
#include "library/contracts/Extenders.h"
#include "library/contracts/Report.h"

namespace PeltaNom15 {

report::Layout DiscountsLayout();

// Reads "RepNomDiscounts" for the schema and writes its PDF to `Path`;
// answers the pages written, 0 when the service refused.
int32_t PrintDiscounts(IFormExtender* Form, IBllConnection* Connection, const std::string& SchemaID,
                       const std::string& SchemaName, const std::string& Path);

}  // namespace PeltaNom15

#pragma once

#include <cstdint>

namespace pelta::bll {

class Database;

// Delivery price lists of two suppliers on the supplier price-list type (made
// when the demo has none), and two price-list types formed on it with their
// mark-ups and roundings, generated for the first supplier, who gives the
// first `supplierItems` products by code (at least eight).
void generatePriceListsDemo(Database& db, uint64_t seed, int supplierItems = 8);

}  // namespace pelta::bll

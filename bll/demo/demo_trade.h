// Demo documents of the other modules, part of generateDemo.
#pragma once

#include <cstdint>

namespace pelta::bll {

class Database;

// Documents of every module for the last partners (by number), sales and
// purchases moving the last products through the first store, and the
// minimum and maximum quantities of those partners for the products they
// buy. Deterministic for a seed.
void generateTradeDemo(Database& db, uint64_t seed);

}  // namespace pelta::bll

// Demo reservations, part of generateDemo.
#pragma once

#include <cstdint>

namespace pelta::bll {

class Database;

// A few reservations in the first store: two for partners alone, one over
// the item's stock, and one for a sales document's line; the stores'
// balances of those items carry their sums. Deterministic for a seed.
void generateReservedDemo(Database& db, uint64_t seed);

}  // namespace pelta::bll

#pragma once

#include <cstdint>

namespace pelta::bll {

class Database;

// Open requests of the sales module for the first partners buying by a price
// list: each partner has a request due in the future at last year's prices
// (nine tenths of the list's), a fulfilled one and one already due.
void generateRequestsDemo(Database& db, uint64_t seed);

}  // namespace pelta::bll

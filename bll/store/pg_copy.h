// A database file copied whole into a new server database: how a site that
// started on a file moves to a server, and how a server database of a
// million generated items is filled in minutes rather than the days the
// generator takes through single statements.
//
//   auto copied = pelta::bll::copyToServer("/tmp/shop.db", "postgresql:///shop");
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace pelta::bll {

// Brings the file and the server database to this program's schema, then
// copies every row of every table of the file into the server's table of the
// same name, values kept as the server engine keeps them and rows in the
// order they were added. One transaction: on failure nothing is copied. The
// server database must hold no tables (a new one). Answers each table with
// its rows copied. Raises pelta::Error.
std::vector<std::pair<std::string, int64_t>> copyToServer(const std::string& file,
                                                          const std::string& server);

}  // namespace pelta::bll

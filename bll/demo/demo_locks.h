// Demo categories and working periods, part of generateDemo.
#pragma once

namespace pelta::bll {

class Database;

// The users' own categories beside the system's, the document types the
// periods speak of, and two working periods: the current year open to the
// administrators and to the operators' sales, and a closed year 2023.
void generateLocksDemo(Database& db);

}  // namespace pelta::bll

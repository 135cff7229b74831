// Demo reference lists of the flat editor, part of generateDemo.
#pragma once

namespace pelta::bll {

class Database;
struct DemoOptions;

// After the partners' references: every simple reference list with Bulgarian
// data (currencies' gender and cents, VAT journals, countries with their EU
// membership, settlements and streets, salary tables, Intrastat lists,
// price roundings ...), and the operators' right to see some of them.
void generateReferenceDemo(Database& db, const DemoOptions& options);

}  // namespace pelta::bll

// Demo business partners, part of generateDemo.
#pragma once

namespace pelta::bll {

class Database;
struct DemoOptions;

// Fills the partner tables inside the caller's transaction and sets the
// partner parameters (types of natural persons, employees and stores, the
// default partner dimension).
void generatePartnersDemo(Database& db, const DemoOptions& options);
// After the items: the lists partners refer to (countries, settlements,
// streets, positions, loyalty programmes) and what partners have of them
// (country, settlement, price list, discount schema, programme, points,
// attachments); the first partner is the own company.
void generatePartnerReferencesDemo(Database& db, const DemoOptions& options);

}  // namespace pelta::bll

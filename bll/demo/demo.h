// The deterministic demo data, built outside the service over its database:
// the same options give the same database, keys and dates included.
//
//   pelta::bll::createDemoDatabase("/tmp/demo.db", {.banks = 3, .rateDays = 30});
#pragma once

#include <cstdint>
#include <string>

namespace pelta::bll {

class Database;

struct DemoOptions {
    int banks = 3;              // banks publishing rates (at least 1)
    int rateDays = 30;          // days of rates per bank
    int currenciesPerRate = 4;  // rows per rate record (at most the currencies known)
    int partners = 40;          // business partners
    int items = 40;             // items of the catalogue (0 to 1,000,000)
    // The supplier price-list type and a type generated from the default one
    // with its mark-ups (offered among the price-list types everywhere).
    bool generatedPrices = false;
    // Delivery price lists of two suppliers and two price lists formed on
    // them (demo_pricelists.h), and open requests at old prices
    // (demo_requests.h).
    bool priceLists = false;
    // The products the first supplier's delivery prices give (at least 8).
    int priceListItems = 8;
    // A dimension of items whose values are media content ("Описание за
    // уеб магазин", value type 10), which the items import may fill.
    bool mediaDimension = false;
    uint64_t seed = 20240101;
};
// Fills an empty, migrated database: users `admin` (administrators) and
// `operator` (may open currency rates, not change them), currencies, banks,
// rates, the application parameters, and a catalogue of `items` items with
// their measures, barcodes, supplier codes, prices, stock and discounts, the
// reference lists of the item's form, lots and bills of materials (see
// demo_items.cpp). One transaction, prepared statements.
void generateDemo(Database& db, const DemoOptions& options = {});
// Creates the file at `path` (replacing nothing: raises when it exists) and
// fills it with generateDemo.
void createDemoDatabase(const std::string& path, const DemoOptions& options = {});

}  // namespace pelta::bll

// Indexes of the large reads: a product's rows of a table come in the order
// the reads want their first one (the latest delivery price of a type and
// measure, the default barcode, a supplier's default code), so each is one
// seek into the index without sorting. They take the place of the indexes on
// the product alone, of which they are an extension.
#pragma once

namespace pelta::bll {

inline constexpr const char* kMigrationReads = R"SQL(
DROP INDEX IF EXISTS ix_nom_prices_item;
CREATE INDEX ix_nom_prices_item ON nom_prices (Itm_ID, PlType_ID, Measure_ID, LD DESC, ID);
DROP INDEX IF EXISTS ix_nom_itemsbarcodes_item;
CREATE INDEX ix_nom_itemsbarcodes_item ON nom_itemsbarcodes (Itm_ID, IsDef DESC, BarCode);
DROP INDEX IF EXISTS ix_nom_itemssupplcodes_item;
CREATE INDEX ix_nom_itemssupplcodes_item
    ON nom_itemssupplcodes (Itm_ID, Cg_ID, IsDef DESC, Code);
)SQL";

// The price lists' side reads answered from the indexes alone: the latest
// delivery price of a product in a measure, and a type's prices with their
// rates, read for every product of a price list of 100,000 rows, without a
// seek into the table for each.
inline constexpr const char* kMigrationReadsCovering = R"SQL(
DROP INDEX IF EXISTS ix_nom_prices_item;
CREATE INDEX ix_nom_prices_item
    ON nom_prices (Itm_ID, PlType_ID, Measure_ID, LD DESC, ID, BasePrice, Rate, Currency_ID);
DROP INDEX IF EXISTS ix_nom_prices_read;
CREATE INDEX ix_nom_prices_read ON nom_prices
    (PlType_ID, Cg_ID, Itm_ID, Currency_ID, Measure_ID, BasePrice, BasePriceWithVat, Rate, ID);
)SQL";

// A price list's rows with what each shows of its product, read in the order
// of the products from an index that holds it, instead of a seek into the
// items for each row.
inline constexpr const char* kMigrationReadsItems = R"SQL(
CREATE INDEX ix_nom_items_rows
    ON nom_items (ID, Code, Name, Vat, VatPriceScale, DimValue_ID, Measure_ID, DutyTariffPrc);
)SQL";

// The latest delivery price of every product of a type, read in the order
// of the products (a price list's rows take it from there) from the index
// alone, without sorting the type's prices.
inline constexpr const char* kMigrationReadsTypeItems = R"SQL(
CREATE INDEX ix_nom_prices_type_item
    ON nom_prices (PlType_ID, Itm_ID, Measure_ID, LD DESC, ID, BasePrice, Rate, Currency_ID);
)SQL";

}  // namespace pelta::bll

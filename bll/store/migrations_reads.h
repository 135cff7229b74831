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

}  // namespace pelta::bll

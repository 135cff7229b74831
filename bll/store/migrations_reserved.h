// Reserved quantities: a quantity of a product held in a store for a
// partner, optionally for a document (an order) and a lot. The stores'
// balances (nom_storesaldo.QuantityReserved) carry the sum of an item's
// reservations in each store, kept by the service that writes them.
// Included by migrations.cpp only.
#pragma once

namespace pelta::bll {

inline constexpr const char* kMigrationReserved = R"sql(
CREATE TABLE nom_itemsreserved (
    ID GUID NOT NULL PRIMARY KEY,
    Itm_ID GUID NOT NULL REFERENCES nom_items (ID) ON DELETE CASCADE,
    Lot VARCHAR(50),
    CgStore_ID GUID NOT NULL REFERENCES nom_stores (ID),
    Cg_ID GUID REFERENCES nom_contragents (ID) ON DELETE SET NULL,
    Doc_ID GUID REFERENCES trd_documents (ID) ON DELETE SET NULL,
    Quantity DECIMAL(18,6) NOT NULL,
    Note VARCHAR(255),
    CU GUID REFERENCES sec_users (ID),
    CD DATETIME,
    LU GUID REFERENCES sec_users (ID),
    LD DATETIME
);
CREATE INDEX ix_nom_itemsreserved_item ON nom_itemsreserved (Itm_ID, CgStore_ID);
CREATE INDEX ix_nom_itemsreserved_doc ON nom_itemsreserved (Doc_ID);
)sql";

}  // namespace pelta::bll

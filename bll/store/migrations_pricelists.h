// Price lists: the head of each price list (a price-list type as a client
// price list, or a type with a partner as a delivery price list), the
// promotions attached to a type, the weighted average a price row was formed
// on, and the retail flag of a store. Heads are made for the prices already
// kept. Included by migrations.cpp only.
#pragma once

namespace pelta::bll {

inline constexpr const char* kMigrationPriceLists = R"sql(
CREATE TABLE nom_pricelists (
    ID GUID NOT NULL PRIMARY KEY,
    PriceListType_ID GUID NOT NULL REFERENCES nom_pricelisttypes (ID) ON DELETE CASCADE,
    Cg_ID GUID REFERENCES nom_contragents (ID) ON DELETE CASCADE,
    Note VARCHAR(255),
    NoteRtf TEXT,
    IsActive BOOLEAN NOT NULL DEFAULT 1,
    AutoUpdDate DATETIME,
    CU GUID REFERENCES sec_users (ID),
    CD DATETIME,
    LU GUID REFERENCES sec_users (ID),
    LD DATETIME
);
CREATE UNIQUE INDEX ux_nom_pricelists ON nom_pricelists (PriceListType_ID, IFNULL(Cg_ID, ''));
CREATE INDEX ix_nom_pricelists_cg ON nom_pricelists (Cg_ID) WHERE Cg_ID IS NOT NULL;

CREATE TABLE nom_pricelistpromos (
    ID GUID NOT NULL PRIMARY KEY,
    PriceListType_ID GUID NOT NULL REFERENCES nom_pricelisttypes (ID) ON DELETE CASCADE,
    SeqNo INTEGER NOT NULL DEFAULT 0,
    PromoPlType_ID GUID NOT NULL REFERENCES nom_pricelisttypes (ID) ON DELETE CASCADE,
    FD DATE,
    TD DATE,
    IsDiscountActive BOOLEAN NOT NULL DEFAULT 0,
    IsActive BOOLEAN NOT NULL DEFAULT 1,
    CU GUID REFERENCES sec_users (ID),
    CD DATETIME,
    LU GUID REFERENCES sec_users (ID),
    LD DATETIME
);
CREATE INDEX ix_nom_pricelistpromos_type ON nom_pricelistpromos (PriceListType_ID);

ALTER TABLE nom_pricelisttypes ADD COLUMN IsRetail BOOLEAN NOT NULL DEFAULT 0;
ALTER TABLE nom_pricelisttypes ADD COLUMN Note VARCHAR(255);
ALTER TABLE nom_prices ADD COLUMN AvgPrice DECIMAL(18,8);
ALTER TABLE nom_stores ADD COLUMN IsRetail BOOLEAN NOT NULL DEFAULT 0;

INSERT INTO nom_pricelists (ID, PriceListType_ID, Cg_ID, IsActive)
SELECT '{' || upper(hex(randomblob(4))) || '-' || upper(hex(randomblob(2))) || '-4' ||
       substr(upper(hex(randomblob(2))), 2) || '-A' || substr(upper(hex(randomblob(2))), 2) ||
       '-' || upper(hex(randomblob(6))) || '}', k.PlType_ID, k.Cg_ID, 1
FROM (SELECT DISTINCT PlType_ID, Cg_ID FROM nom_prices WHERE Cg_ID IS NOT NULL) k;
)sql";

}  // namespace pelta::bll

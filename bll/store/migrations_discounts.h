// Trade discount schemas by value of the discount dimension (beside their
// products, which came with the items), and the lists of a loyalty
// programme: coefficients per product group, point ranges leading to a
// discount schema, the partners enrolled and the vouchers issued. Included
// by migrations.cpp only.
#pragma once

namespace pelta::bll {

// INSERT OR IGNORE leaves any setting of the same name as it is, so a value already set keeps it;
// the two Guid settings start as NULL. Each discount or bonus row per list value is unique per
// owner and list value, and goes with its schema, programme or list value through the cascades. A
// range's Discount_ID has no ON DELETE action, so with foreign keys enforced a discount schema
// that a range still names cannot be deleted. In the voucher index, two rows (B, 'X', NULL) both
// index as (B, 'X', ''), so the second insert fails; without COALESCE the NULLs would count as
// distinct and both would pass.
inline constexpr const char* kMigrationDiscountsAndBonuses = R"sql(
INSERT OR IGNORE INTO sys_settings (Name, Kind, Value) VALUES
    ('DiscountDimension_ID', 'Guid', NULL),
    ('DiscountDimensionName', 'String', 'Група за отстъпки'),
    ('DT_BLACK_DOCS_GRP_ID', 'Guid', NULL);

ALTER TABLE nom_discountitems ADD COLUMN CU GUID REFERENCES sec_users (ID);
ALTER TABLE nom_discountitems ADD COLUMN CD DATETIME;
ALTER TABLE nom_discountitems ADD COLUMN LU GUID REFERENCES sec_users (ID);
ALTER TABLE nom_discountitems ADD COLUMN LD DATETIME;

CREATE TABLE nom_discountdimvalues (
    ID GUID NOT NULL PRIMARY KEY,
    Disc_ID GUID NOT NULL REFERENCES nom_discountschemas (ID) ON DELETE CASCADE,
    ListValue_ID GUID NOT NULL REFERENCES nom_dimvalues (ID) ON DELETE CASCADE,
    Discount DECIMAL(9,4) NOT NULL,
    CU GUID REFERENCES sec_users (ID),
    CD DATETIME,
    LU GUID REFERENCES sec_users (ID),
    LD DATETIME,
    UNIQUE (Disc_ID, ListValue_ID)
);
CREATE INDEX ix_nom_discountdimvalues_value ON nom_discountdimvalues (ListValue_ID);

CREATE TABLE nom_bonusdimvalues (
    ID GUID NOT NULL PRIMARY KEY,
    Bonus_ID GUID NOT NULL REFERENCES nom_bonuses (ID) ON DELETE CASCADE,
    ListValue_ID GUID NOT NULL REFERENCES nom_dimvalues (ID) ON DELETE CASCADE,
    Quotient DECIMAL(18,6) NOT NULL DEFAULT 1,
    IsActive BOOLEAN NOT NULL DEFAULT 1,
    CU GUID REFERENCES sec_users (ID),
    CD DATETIME,
    LU GUID REFERENCES sec_users (ID),
    LD DATETIME,
    UNIQUE (Bonus_ID, ListValue_ID)
);

CREATE TABLE nom_bonusranges (
    ID GUID NOT NULL PRIMARY KEY,
    Bonus_ID GUID NOT NULL REFERENCES nom_bonuses (ID) ON DELETE CASCADE,
    SeqNo INTEGER,
    FromPoints DECIMAL(18,4),
    ToPoints DECIMAL(18,4),
    Discount_ID GUID REFERENCES nom_discountschemas (ID),
    CU GUID REFERENCES sec_users (ID),
    CD DATETIME,
    LU GUID REFERENCES sec_users (ID),
    LD DATETIME
);
CREATE INDEX ix_nom_bonusranges_bonus ON nom_bonusranges (Bonus_ID);
CREATE INDEX ix_nom_bonusranges_discount ON nom_bonusranges (Discount_ID);

CREATE TABLE nom_bonuscgs (
    ID GUID NOT NULL PRIMARY KEY,
    Bonus_ID GUID NOT NULL REFERENCES nom_bonuses (ID) ON DELETE CASCADE,
    Cg_ID GUID NOT NULL REFERENCES nom_contragents (ID) ON DELETE CASCADE,
    FD DATE,
    TD DATE,
    CU GUID REFERENCES sec_users (ID),
    CD DATETIME,
    LU GUID REFERENCES sec_users (ID),
    LD DATETIME
);
CREATE INDEX ix_nom_bonuscgs_bonus ON nom_bonuscgs (Bonus_ID);
CREATE INDEX ix_nom_bonuscgs_cg ON nom_bonuscgs (Cg_ID);

-- A voucher's code is unique per partner within its programme; the
-- expression index counts a voucher of no partner as one partner.
CREATE TABLE nom_bonusvouchers (
    ID GUID NOT NULL PRIMARY KEY,
    Bonus_ID GUID NOT NULL REFERENCES nom_bonuses (ID) ON DELETE CASCADE,
    Code VARCHAR(50) NOT NULL,
    Cg_ID GUID REFERENCES nom_contragents (ID) ON DELETE CASCADE,
    IsMultiUse BOOLEAN NOT NULL DEFAULT 0,
    Note VARCHAR(255),
    DocText VARCHAR(255),
    IsActive BOOLEAN NOT NULL DEFAULT 1,
    CU GUID REFERENCES sec_users (ID),
    CD DATETIME,
    LU GUID REFERENCES sec_users (ID),
    LD DATETIME
);
CREATE UNIQUE INDEX ux_nom_bonusvouchers_code
    ON nom_bonusvouchers (Bonus_ID, Code, COALESCE(Cg_ID, ''));
)sql";

}  // namespace pelta::bll

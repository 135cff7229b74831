// The partner's own lists beyond migration 7: the consignee type, the
// banks' BIC (an account's automatic name is made of its bank's name), and
// the stores of consignees, each the consignee's main store or one made for
// a department of the consignee. Included by migrations.cpp only.
#pragma once

namespace pelta::bll {

inline constexpr const char* kMigrationPartnerLists = R"sql(
INSERT OR IGNORE INTO sys_settings (Name, Kind, Value) VALUES ('CgTypeConsig_ID', 'Guid', NULL);

ALTER TABLE nom_banks ADD COLUMN BankCode VARCHAR(20);

ALTER TABLE nom_stores ADD COLUMN Cg_ID GUID REFERENCES nom_contragents (ID) ON DELETE SET NULL;
ALTER TABLE nom_stores ADD COLUMN Dep_ID GUID
    REFERENCES nom_cgdepartments (ID) ON DELETE SET NULL;
CREATE INDEX ix_nom_stores_cg ON nom_stores (Cg_ID) WHERE Cg_ID IS NOT NULL;
)sql";

}  // namespace pelta::bll

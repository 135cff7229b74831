// A dimension value as its own editor keeps it: whether it is the value a
// new record takes, and its place among the values of its list; and the
// values of the lists that partners carry through the partners' dimensions
// (Type 1) over those lists. Included by migrations.cpp only.
#pragma once

namespace pelta::bll {

inline constexpr const char* kMigrationDimValues = R"sql(
ALTER TABLE nom_dimvalues ADD COLUMN IsDefault BOOLEAN NOT NULL DEFAULT 0;
ALTER TABLE nom_dimvalues ADD COLUMN SeqNo INTEGER NOT NULL DEFAULT 0;

CREATE TABLE nom_cgdimlistvalues (
    ID GUID NOT NULL PRIMARY KEY,
    Cg_ID GUID NOT NULL REFERENCES nom_contragents (ID) ON DELETE CASCADE,
    Dimension_ID GUID NOT NULL REFERENCES nom_dimensions (ID) ON DELETE CASCADE,
    ListValue_ID GUID NOT NULL REFERENCES nom_dimvalues (ID) ON DELETE CASCADE,
    CU GUID REFERENCES sec_users (ID),
    CD DATETIME,
    LU GUID REFERENCES sec_users (ID),
    LD DATETIME,
    UNIQUE (Cg_ID, Dimension_ID, ListValue_ID)
);
CREATE INDEX ix_nom_cgdimlistvalues_value ON nom_cgdimlistvalues (ListValue_ID);
CREATE INDEX ix_nom_cgdimlistvalues_dimension ON nom_cgdimlistvalues (Dimension_ID);
)sql";

}  // namespace pelta::bll

// A dimension value as its own editor keeps it: whether it is the value a
// new record takes, and its place among the values of its list. Included by
// migrations.cpp only.
#pragma once

namespace pelta::bll {

inline constexpr const char* kMigrationDimValues = R"sql(
ALTER TABLE nom_dimvalues ADD COLUMN IsDefault BOOLEAN NOT NULL DEFAULT 0;
ALTER TABLE nom_dimvalues ADD COLUMN SeqNo INTEGER NOT NULL DEFAULT 0;
)sql";

}  // namespace pelta::bll

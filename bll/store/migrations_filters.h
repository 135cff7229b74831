// What the partners' filter asks of a person beside its name and personal
// number: the position held and the address. Included by migrations.cpp only.
#pragma once

namespace pelta::bll {

inline constexpr const char* kMigrationFilters = R"sql(
ALTER TABLE nom_cgpersons ADD COLUMN Position_ID GUID REFERENCES nom_positions (ID);
ALTER TABLE nom_cgpersons ADD COLUMN Address VARCHAR(255);
)sql";

}  // namespace pelta::bll

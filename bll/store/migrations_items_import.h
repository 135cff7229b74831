// What the items import needs besides the item's own tables: the folders of
// the media catalogue that imported pictures and files are filed under, and
// the folder on the server below which an import may read such files (set
// by the administrator; empty: none may be read). Included by migrations.cpp
// only.
#pragma once

namespace pelta::bll {

inline constexpr const char* kMigrationItemsImport = R"sql(
CREATE TABLE nom_mediafolders (
    ID GUID NOT NULL PRIMARY KEY,
    Name VARCHAR(255) NOT NULL UNIQUE,
    IsActive BOOLEAN NOT NULL DEFAULT 1
);
INSERT INTO nom_mediafolders (ID, Name) VALUES
    ('{5D0A8C31-7E42-4B19-A6F3-2C8E1B9D4A70}', 'Продукти'),
    ('{5D0A8C31-7E42-4B19-A6F3-2C8E1B9D4A71}', 'Снимки на продукти'),
    ('{5D0A8C31-7E42-4B19-A6F3-2C8E1B9D4A72}', 'Документи');

INSERT INTO sys_settings (Name, Kind, Value) VALUES ('ImportRoot', 'String', '');

CREATE INDEX ix_nom_cgitemscodes_item ON nom_cgitemscodes (Itm_ID);
)sql";

}  // namespace pelta::bll

// An item's value of a dimension of media content (value type 10): a file
// of the media store filed under a folder of the media catalogue, one per
// item and dimension. The file goes with the last row referring to it.
// Included by migrations.cpp only.
#pragma once

namespace pelta::bll {

inline constexpr const char* kMigrationItemsDimMedia = R"sql(
CREATE TABLE nom_itemsdimmedia (
    ID GUID NOT NULL PRIMARY KEY,
    Itm_ID GUID NOT NULL REFERENCES nom_items (ID) ON DELETE CASCADE,
    Dimension_ID GUID NOT NULL REFERENCES nom_dimensions (ID) ON DELETE CASCADE,
    MediaFile_ID GUID NOT NULL REFERENCES nom_mediafiles (ID),
    FolderName VARCHAR(255) NOT NULL,
    CU GUID REFERENCES sec_users (ID),
    CD DATETIME,
    LU GUID REFERENCES sec_users (ID),
    LD DATETIME,
    UNIQUE (Itm_ID, Dimension_ID)
);
CREATE INDEX ix_nom_itemsdimmedia_dimension ON nom_itemsdimmedia (Dimension_ID);
CREATE INDEX ix_nom_itemsdimmedia_media ON nom_itemsdimmedia (MediaFile_ID);
)sql";

}  // namespace pelta::bll

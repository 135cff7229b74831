// The suite's media store: one row per file kept in the media folder beside
// the database, under a name the service makes (never one from outside).
// Attachment rows refer to it by MediaFile_ID. Included by migrations.cpp
// only.
#pragma once

namespace pelta::bll {

inline constexpr const char* kMigrationMedia = R"sql(
CREATE TABLE nom_mediafiles (
    ID GUID NOT NULL PRIMARY KEY,
    Name VARCHAR(255) NOT NULL,
    StoredName VARCHAR(80) NOT NULL UNIQUE,
    Size INTEGER NOT NULL,
    ContentType VARCHAR(100) NOT NULL,
    Checksum VARCHAR(64) NOT NULL,
    CU GUID REFERENCES sec_users (ID),
    CD DATETIME
);
CREATE INDEX ix_nom_mediafiles_checksum ON nom_mediafiles (Checksum, Size);
CREATE INDEX ix_nom_itemsattachments_media ON nom_itemsattachments (MediaFile_ID);
CREATE INDEX ix_nom_cgattachments_media ON nom_cgattachments (MediaFile_ID);
)sql";

}  // namespace pelta::bll

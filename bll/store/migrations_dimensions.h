// The user-defined dimensions of every kind of record and the lists of values
// they take their values from. A value belongs to a list (a tree through
// P_ID); a dimension of a list type names its list. The values of a list keep
// Dimension_ID as the dimension of items over their list (empty when none
// uses it), which the item screens read. Included by migrations.cpp only.
#pragma once

namespace pelta::bll {

// A value no longer belongs to a dimension but to a list: its Dimension_ID
// may be empty and survives the dimension. The constraint is changed in the
// stored definition (the rows' format is the same), since a table that other
// tables refer to cannot be built again inside the migration's transaction;
// RESET reads the schema again, and the statements after it change the
// schema's version, so other connections read it again too.
// A server database changes the constraint directly.
inline constexpr const char* kMigrationDimensionsServer = R"sql(
ALTER TABLE nom_dimvalues ALTER COLUMN Dimension_ID DROP NOT NULL;
ALTER TABLE nom_dimvalues DROP CONSTRAINT nom_dimvalues_dimension_id_fkey;
ALTER TABLE nom_dimvalues ADD FOREIGN KEY (Dimension_ID) REFERENCES nom_dimensions (ID)
    ON DELETE SET NULL;
)sql";

inline constexpr const char* kMigrationDimensions = R"sql(
-- (file databases only)
PRAGMA writable_schema = ON;
-- (file databases only)
UPDATE sqlite_schema SET sql = replace(sql,
    'Dimension_ID GUID NOT NULL REFERENCES nom_dimensions (ID) ON DELETE CASCADE',
    'Dimension_ID GUID REFERENCES nom_dimensions (ID) ON DELETE SET NULL')
WHERE type = 'table' AND name = 'nom_dimvalues';
-- (file databases only)
PRAGMA writable_schema = RESET;

CREATE TABLE nom_dimlists (
    ID GUID NOT NULL PRIMARY KEY,
    Name VARCHAR(100) NOT NULL UNIQUE,
    IsActive BOOLEAN NOT NULL DEFAULT 1,
    CU GUID REFERENCES sec_users (ID),
    CD DATETIME,
    LU GUID REFERENCES sec_users (ID),
    LD DATETIME
);

ALTER TABLE nom_dimvalues ADD COLUMN DimList_ID GUID REFERENCES nom_dimlists (ID) ON DELETE CASCADE;
ALTER TABLE nom_dimvalues ADD COLUMN P_ID GUID REFERENCES nom_dimvalues (ID) ON DELETE CASCADE;
ALTER TABLE nom_dimvalues ADD COLUMN Level INTEGER NOT NULL DEFAULT 0;
ALTER TABLE nom_dimvalues ADD COLUMN Code VARCHAR(20);
ALTER TABLE nom_dimvalues ADD COLUMN Name2 VARCHAR(100);
ALTER TABLE nom_dimvalues ADD COLUMN TextValue VARCHAR(1000);
ALTER TABLE nom_dimvalues ADD COLUMN RtfValue LONGTEXT;
ALTER TABLE nom_dimvalues ADD COLUMN HtmlValue LONGTEXT;
ALTER TABLE nom_dimvalues ADD COLUMN MediaFile_ID GUID;
ALTER TABLE nom_dimvalues ADD COLUMN ImageMediaFile_ID GUID;
ALTER TABLE nom_dimvalues ADD COLUMN Note VARCHAR(1000);
ALTER TABLE nom_dimvalues ADD COLUMN CU GUID REFERENCES sec_users (ID);
ALTER TABLE nom_dimvalues ADD COLUMN CD DATETIME;
ALTER TABLE nom_dimvalues ADD COLUMN LU GUID REFERENCES sec_users (ID);
ALTER TABLE nom_dimvalues ADD COLUMN LD DATETIME;

-- Type: 1 partners, 2 products and materials, 3 contract documents,
-- 4 departments, 5 machines. EditMode: 0 automatic, 1 a form for choosing.
ALTER TABLE nom_dimensions ADD COLUMN Type INTEGER NOT NULL DEFAULT 2;
ALTER TABLE nom_dimensions ADD COLUMN Code VARCHAR(20);
ALTER TABLE nom_dimensions ADD COLUMN Description VARCHAR(255);
ALTER TABLE nom_dimensions ADD COLUMN AttribGroup VARCHAR(100);
ALTER TABLE nom_dimensions ADD COLUMN DimList_ID GUID REFERENCES nom_dimlists (ID) ON DELETE SET NULL;
ALTER TABLE nom_dimensions ADD COLUMN DefValue VARCHAR(1000);
ALTER TABLE nom_dimensions ADD COLUMN EditMode INTEGER NOT NULL DEFAULT 0;
ALTER TABLE nom_dimensions ADD COLUMN CU GUID REFERENCES sec_users (ID);
ALTER TABLE nom_dimensions ADD COLUMN CD DATETIME;
ALTER TABLE nom_dimensions ADD COLUMN LU GUID REFERENCES sec_users (ID);
ALTER TABLE nom_dimensions ADD COLUMN LD DATETIME;
CREATE UNIQUE INDEX ux_nom_dimensions_code ON nom_dimensions (Code) WHERE Code <> '';
CREATE INDEX ix_nom_dimensions_list ON nom_dimensions (DimList_ID);

-- Each dimension of items kept so far becomes a list of the same key and
-- name, which it takes its values from; the tree of values follows their
-- full names ("Групи\Напитки\Бира").
INSERT INTO nom_dimlists (ID, Name, IsActive) SELECT ID, Name, IsActive FROM nom_dimensions;
UPDATE nom_dimensions SET DimList_ID = ID WHERE ValueType IN (1, 7);
UPDATE nom_dimvalues SET DimList_ID = Dimension_ID;
UPDATE nom_dimvalues SET P_ID = (SELECT p.ID FROM nom_dimvalues p
    WHERE p.DimList_ID = nom_dimvalues.DimList_ID
      AND nom_dimvalues.FullName = p.FullName || '\' || nom_dimvalues.Name);
UPDATE nom_dimvalues SET Level = max(0,
    length(FullName) - length(replace(FullName, '\', '')) - 1);
CREATE INDEX ix_nom_dimvalues_list ON nom_dimvalues (DimList_ID);
CREATE INDEX ix_nom_dimvalues_parent ON nom_dimvalues (P_ID);
)sql";

}  // namespace pelta::bll

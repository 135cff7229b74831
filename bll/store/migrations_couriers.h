// What the import of settlements and streets from a courier's service keeps:
// the courier partners' service configuration, the national settlement code,
// and each courier's own codes of the settlements and streets it serves.
// Included by migrations.cpp only.
#pragma once

namespace pelta::bll {

inline constexpr const char* kMigrationCouriers = R"sql(
-- A courier partner's connection to its service: the bytes of a property
-- bag of "Type" ("speedy", "rapido"), "User", "Pass" and "EndPoint".
ALTER TABLE nom_contragents ADD COLUMN ServiceConfig BLOB;
INSERT OR IGNORE INTO sys_settings (Name, Kind, Value) VALUES ('CgTypeCourier_ID', 'Guid', NULL);

ALTER TABLE nom_cities ADD COLUMN EKNM VARCHAR(20);

-- A courier's identifier of a settlement (`NomType` 52) or a street or
-- quarter (53): one per courier, kind and code.
CREATE TABLE nom_couriercodes (
    ID GUID NOT NULL PRIMARY KEY,
    Code VARCHAR(50) NOT NULL,
    CourierCg_ID GUID NOT NULL REFERENCES nom_contragents (ID) ON DELETE CASCADE,
    NomType INTEGER NOT NULL CHECK (NomType IN (52, 53)),
    Nom_ID GUID NOT NULL,
    CU GUID REFERENCES sec_users (ID),
    CD DATETIME,
    LU GUID REFERENCES sec_users (ID),
    LD DATETIME,
    UNIQUE (CourierCg_ID, NomType, Code)
);
CREATE INDEX ix_nom_couriercodes_nom ON nom_couriercodes (Nom_ID);
-- (file databases only)
CREATE TRIGGER tr_nom_cities_couriercodes AFTER DELETE ON nom_cities BEGIN
    DELETE FROM nom_couriercodes WHERE NomType = 52 AND Nom_ID = OLD.ID;
END;
-- (file databases only)
CREATE TRIGGER tr_nom_streets_couriercodes AFTER DELETE ON nom_streets BEGIN
    DELETE FROM nom_couriercodes WHERE NomType = 53 AND Nom_ID = OLD.ID;
END;
)sql";

// A server database runs its triggers as functions.
inline constexpr const char* kMigrationCouriersServer = R"sql(
CREATE FUNCTION tr_nom_couriercodes_gone() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    DELETE FROM nom_couriercodes WHERE NomType = TG_ARGV[0]::integer AND Nom_ID = OLD.ID;
    RETURN OLD;
END $$;
CREATE TRIGGER tr_nom_cities_couriercodes AFTER DELETE ON nom_cities
    FOR EACH ROW EXECUTE FUNCTION tr_nom_couriercodes_gone(52);
CREATE TRIGGER tr_nom_streets_couriercodes AFTER DELETE ON nom_streets
    FOR EACH ROW EXECUTE FUNCTION tr_nom_couriercodes_gone(53);
)sql";

}  // namespace pelta::bll

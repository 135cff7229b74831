// The master lists of categories (the rows the system supplies come with the
// schema) and the working periods: a span of dates and its rules, per
// functionality, document type, object and user group. The functionalities
// and the document types they are asked about live here too. Included by
// migrations.cpp only.
#pragma once

namespace pelta::bll {

// Categories are unique by Type and Name together, so one name can appear under two types; the
// supplied rows carry IsSystem 1 and fixed GUIDs. Functionalities take fixed integer keys 1 to 11,
// which document types and lock rules store as ModuleID. Each end of a lock's span has its own
// offset type, offset value and current-date flag. A rule always names a lock and a user group and
// is deleted with either; ModuleID and DocType_ID may be empty, and Obj_ID has no foreign key, so
// it may name a row of any table. Indexes on Lock_ID and Group_ID serve lookups of rules by lock
// and by group.
inline constexpr const char* kMigrationCategoriesAndLocks = R"sql(
CREATE TABLE nom_categories (
    ID GUID NOT NULL PRIMARY KEY,
    Type INTEGER NOT NULL,
    Name VARCHAR(100) NOT NULL,
    IsSystem BOOLEAN NOT NULL DEFAULT 0,
    IsHidden BOOLEAN NOT NULL DEFAULT 0,
    CU GUID REFERENCES sec_users (ID),
    CD DATETIME,
    LU GUID REFERENCES sec_users (ID),
    LD DATETIME,
    UNIQUE (Type, Name)
);

INSERT INTO nom_categories (ID, Type, Name, IsSystem, IsHidden) VALUES
    ('{C47A0001-6E1B-4D2A-9F3C-1A2B3C4D5E01}', 1, 'Стоки', 1, 0),
    ('{C47A0001-6E1B-4D2A-9F3C-1A2B3C4D5E02}', 1, 'Материали', 1, 0),
    ('{C47A0001-6E1B-4D2A-9F3C-1A2B3C4D5E03}', 1, 'Продукция', 1, 0),
    ('{C47A0001-6E1B-4D2A-9F3C-1A2B3C4D5E04}', 1, 'Услуги', 1, 0),
    ('{C47A0001-6E1B-4D2A-9F3C-1A2B3C4D5E05}', 2, 'Клиенти', 1, 0),
    ('{C47A0001-6E1B-4D2A-9F3C-1A2B3C4D5E06}', 2, 'Доставчици', 1, 0),
    ('{C47A0001-6E1B-4D2A-9F3C-1A2B3C4D5E07}', 2, 'Служители', 1, 0);

CREATE TABLE nom_entities (
    ID INTEGER NOT NULL PRIMARY KEY,
    Name VARCHAR(100) NOT NULL,
    IsActive BOOLEAN NOT NULL DEFAULT 1
);

INSERT INTO nom_entities (ID, Name) VALUES
    (1, 'Покупки'), (2, 'Продажби'), (3, 'Заявки'), (4, 'Счетоводство'),
    (5, 'Дълготрайни активи'), (6, 'Складови документи'), (7, 'Инвентаризация'),
    (8, 'Каса'), (9, 'Банка'), (10, 'Работни заплати'), (11, 'Производство');

CREATE TABLE nom_doctypes (
    ID GUID NOT NULL PRIMARY KEY,
    Code VARCHAR(20) NOT NULL UNIQUE,
    Name VARCHAR(100) NOT NULL,
    ModuleID INTEGER REFERENCES nom_entities (ID),
    IsActive BOOLEAN NOT NULL DEFAULT 1
);

CREATE TABLE nom_locks (
    ID GUID NOT NULL PRIMARY KEY,
    Name VARCHAR(100) NOT NULL,
    IsActive BOOLEAN NOT NULL DEFAULT 1,
    FDOffsetType INTEGER NOT NULL DEFAULT 0,
    FDOffsetValue VARCHAR(30),
    FDOffsetCurrentDate BOOLEAN NOT NULL DEFAULT 0,
    TDOffsetType INTEGER NOT NULL DEFAULT 0,
    TDOffsetValue VARCHAR(30),
    TDOffsetCurrentDate BOOLEAN NOT NULL DEFAULT 0,
    CU GUID REFERENCES sec_users (ID),
    CD DATETIME,
    LU GUID REFERENCES sec_users (ID),
    LD DATETIME
);

CREATE TABLE nom_lockrules (
    ID GUID NOT NULL PRIMARY KEY,
    Lock_ID GUID NOT NULL REFERENCES nom_locks (ID) ON DELETE CASCADE,
    ModuleID INTEGER REFERENCES nom_entities (ID),
    DocType_ID GUID REFERENCES nom_doctypes (ID),
    Group_ID GUID NOT NULL REFERENCES sec_groups (ID) ON DELETE CASCADE,
    AllowPerm INTEGER NOT NULL,
    DenyPerm INTEGER NOT NULL,
    Obj_ID GUID,
    CU GUID REFERENCES sec_users (ID),
    CD DATETIME,
    LU GUID REFERENCES sec_users (ID),
    LD DATETIME
);
CREATE INDEX ix_nom_lockrules_lock ON nom_lockrules (Lock_ID);
CREATE INDEX ix_nom_lockrules_group ON nom_lockrules (Group_ID);
)sql";

}  // namespace pelta::bll

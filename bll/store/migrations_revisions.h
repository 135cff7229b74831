// Revisions of the data a large list is read from. A file database changes a
// list's revision to a new random number whenever a row of a table the list
// reads is inserted, changed or deleted, so a list read at a revision is
// still the list while the revision stands; a database copied or made again
// at the same path does not come back to a revision it had. A server
// database keeps no revisions: it serves many writers at once, and one row
// written by all of them would make each wait for the others.
#pragma once

namespace pelta::bll {

#define PELTA_REVISION_TRIGGER(table, event, list)                                 \
    "-- (file databases only)\n"                                                   \
    "CREATE TRIGGER tr_" #table "_revision_" #event " AFTER " #event " ON " #table \
    " BEGIN\n"                                                                     \
    "    UPDATE sys_revisions SET Revision = random() WHERE Name = '" list         \
    "';\n"                                                                         \
    "END;\n"
#define PELTA_REVISION_TRIGGERS(table, list)    \
    PELTA_REVISION_TRIGGER(table, INSERT, list) \
    PELTA_REVISION_TRIGGER(table, UPDATE, list) \
    PELTA_REVISION_TRIGGER(table, DELETE, list)

// The items list: the items with the names of their types, groups, measures
// and projects, their values of dimensions and media files, and the settings
// (the dimension that is the group).
inline constexpr const char* kMigrationRevisions =
    "CREATE TABLE sys_revisions (\n"
    "    Name VARCHAR(50) NOT NULL PRIMARY KEY,\n"
    "    Revision BIGINT NOT NULL\n"
    ");\n"
    "INSERT INTO sys_revisions (Name, Revision) VALUES ('ItemsList', 0);\n"
    "-- (file databases only)\n"
    "UPDATE sys_revisions SET Revision = random();\n"         //
    PELTA_REVISION_TRIGGERS(nom_items, "ItemsList")           //
    PELTA_REVISION_TRIGGERS(nom_itemtypes, "ItemsList")       //
    PELTA_REVISION_TRIGGERS(nom_dimvalues, "ItemsList")       //
    PELTA_REVISION_TRIGGERS(nom_measures, "ItemsList")        //
    PELTA_REVISION_TRIGGERS(nom_costcenters, "ItemsList")     //
    PELTA_REVISION_TRIGGERS(nom_dimensions, "ItemsList")      //
    PELTA_REVISION_TRIGGERS(nom_itemsdimvalues, "ItemsList")  //
    PELTA_REVISION_TRIGGERS(nom_itemsdimmedia, "ItemsList")   //
    PELTA_REVISION_TRIGGERS(nom_mediafiles, "ItemsList")      //
    PELTA_REVISION_TRIGGERS(sys_settings, "ItemsList");

// Names the items list shows of stores, partners and financial directions
// (an item's default store, producer, importer and direction): a new row
// shows in no item until an item is changed to point at it, so only a
// renamed or deleted one changes the list. Attachments are counted.
#define PELTA_REVISION_NAME_TRIGGERS(table, list)                                \
    "-- (file databases only)\n"                                                 \
    "CREATE TRIGGER tr_" #table "_revision_name AFTER UPDATE OF Name ON " #table \
    " BEGIN\n"                                                                   \
    "    UPDATE sys_revisions SET Revision = random() WHERE Name = '" list       \
    "';\n"                                                                       \
    "END;\n" PELTA_REVISION_TRIGGER(table, DELETE, list)
inline constexpr const char* kMigrationRevisionsNames =
    PELTA_REVISION_NAME_TRIGGERS(nom_stores, "ItemsList")       //
    PELTA_REVISION_NAME_TRIGGERS(nom_contragents, "ItemsList")  //
    PELTA_REVISION_NAME_TRIGGERS(nom_finstruct, "ItemsList")    //
    PELTA_REVISION_TRIGGERS(nom_itemsattachments, "ItemsList");

// The rows of price lists with what they show of other price lists, the
// products' barcodes and the partners' vendor codes (the products
// themselves are the items list's): a large price list is read in two parts
// on two connections that see the same revisions.
inline constexpr const char* kMigrationRevisionsPrices =
    "INSERT INTO sys_revisions (Name, Revision) VALUES ('PriceListRows', 0);\n"
    "-- (file databases only)\n"
    "UPDATE sys_revisions SET Revision = random() WHERE Name = 'PriceListRows';\n"  //
    PELTA_REVISION_TRIGGERS(nom_prices, "PriceListRows")                            //
    PELTA_REVISION_TRIGGERS(nom_itemsbarcodes, "PriceListRows")                     //
    PELTA_REVISION_TRIGGERS(nom_itemssupplcodes, "PriceListRows");

// The rows of a list that changed, so that a list kept from an earlier
// revision reads only those: every change of an item, its dimension values,
// media values and attachments adds the item's key; a change of anything
// else the list shows adds a row of no key, and the list is read whole. The
// log keeps its last 100,000 rows.
#define PELTA_CHANGED_ROW(table, event, key, list)                                  \
    "-- (file databases only)\n"                                                    \
    "CREATE TRIGGER tr_" #table "_changes_" #event " AFTER " #event " ON " #table   \
    " BEGIN\n"                                                                      \
    "    INSERT INTO sys_revisionrows (Name, Row_ID) VALUES ('" list "', " key      \
    ");\n"                                                                          \
    "    DELETE FROM sys_revisionrows WHERE Seq <= last_insert_rowid() - 100000;\n" \
    "END;\n"
#define PELTA_CHANGED_ROWS(table, key, list)                                                    \
    PELTA_CHANGED_ROW(table, INSERT, "NEW." key, list)                                          \
    PELTA_CHANGED_ROW(table, DELETE, "OLD." key, list)                                          \
    "-- (file databases only)\n"                                                                \
    "CREATE TRIGGER tr_" #table "_changes_UPDATE AFTER UPDATE ON " #table                       \
    " BEGIN\n"                                                                                  \
    "    INSERT INTO sys_revisionrows (Name, Row_ID) VALUES ('" list "', OLD." key "), ('" list \
    "', NEW." key                                                                               \
    ");\n"                                                                                      \
    "    DELETE FROM sys_revisionrows WHERE Seq <= last_insert_rowid() - 100000;\n"             \
    "END;\n"
#define PELTA_CHANGED_ALL(table, suffix, event, list)                             \
    "-- (file databases only)\n"                                                  \
    "CREATE TRIGGER tr_" #table "_changes_" #suffix " AFTER " event " ON " #table \
    " BEGIN\n"                                                                    \
    "    INSERT INTO sys_revisionrows (Name, Row_ID) VALUES ('" list              \
    "', NULL);\n"                                                                 \
    "END;\n"
#define PELTA_CHANGED_ALL3(table, list)              \
    PELTA_CHANGED_ALL(table, INSERT, "INSERT", list) \
    PELTA_CHANGED_ALL(table, UPDATE, "UPDATE", list) \
    PELTA_CHANGED_ALL(table, DELETE, "DELETE", list)
#define PELTA_CHANGED_NAME(table, list)                    \
    PELTA_CHANGED_ALL(table, NAME, "UPDATE OF Name", list) \
    PELTA_CHANGED_ALL(table, DELETE, "DELETE", list)
inline constexpr const char* kMigrationRevisionRows =
    "-- (file databases only)\n"
    "CREATE TABLE sys_revisionrows (\n"
    "    Seq INTEGER PRIMARY KEY AUTOINCREMENT,\n"
    "    Name VARCHAR(50) NOT NULL,\n"
    "    Row_ID GUID\n"
    ");\n" PELTA_CHANGED_ROWS(nom_items, "ID", "ItemsList")          //
    PELTA_CHANGED_ROWS(nom_itemsdimvalues, "Itm_ID", "ItemsList")    //
    PELTA_CHANGED_ROWS(nom_itemsdimmedia, "Itm_ID", "ItemsList")     //
    PELTA_CHANGED_ROWS(nom_itemsattachments, "Itm_ID", "ItemsList")  //
    // An item's name shows in the rows of the items transformed into it and
    // of its variants.
    "-- (file databases only)\n"
    "CREATE TRIGGER tr_nom_items_changes_referred AFTER UPDATE OF Name ON nom_items\n"
    "WHEN EXISTS (SELECT 1 FROM nom_items r WHERE r.SecItm_ID = NEW.ID)\n"
    "    OR EXISTS (SELECT 1 FROM nom_items r WHERE r.VariantParentItm_ID = NEW.ID) BEGIN\n"
    "    INSERT INTO sys_revisionrows (Name, Row_ID) VALUES ('ItemsList', NULL);\n"
    "END;\n" PELTA_CHANGED_ALL3(nom_itemtypes, "ItemsList")  //
    PELTA_CHANGED_ALL3(nom_dimvalues, "ItemsList")           //
    PELTA_CHANGED_ALL3(nom_measures, "ItemsList")            //
    PELTA_CHANGED_ALL3(nom_costcenters, "ItemsList")         //
    PELTA_CHANGED_ALL3(nom_dimensions, "ItemsList")          //
    PELTA_CHANGED_ALL3(nom_mediafiles, "ItemsList")          //
    PELTA_CHANGED_ALL3(sys_settings, "ItemsList")            //
    PELTA_CHANGED_NAME(nom_stores, "ItemsList")              //
    PELTA_CHANGED_NAME(nom_contragents, "ItemsList")         //
    PELTA_CHANGED_NAME(nom_finstruct, "ItemsList");

// What the items list shows of the rows it refers to is one column of each
// (a name, a measure's code): only a change of that column's value changes
// the list. A row added shows in no item until an item (logged by its key)
// points at it, and saving a row with that column as it was (a partner's
// address edited) leaves the list as it was, so neither makes the list be
// read whole again. A deleted row still does.
#define PELTA_DROP_TRIGGER(name) \
    "-- (file databases only)\n" \
    "DROP TRIGGER IF EXISTS " name ";\n"
// The trigger of a change of `column` of `table` to another value: the
// list's revision changes and `logged` (statements) logs it.
#define PELTA_SHOWN_CHANGE(table, column, list, logged)                                            \
    "-- (file databases only)\n"                                                                   \
    "CREATE TRIGGER tr_" #table "_shown AFTER UPDATE OF " column " ON " #table " WHEN OLD." column \
    " IS NOT NEW." column                                                                          \
    " BEGIN\n"                                                                                     \
    "    UPDATE sys_revisions SET Revision = random() WHERE Name = '" list "';\n" logged "END;\n"
#define PELTA_SHOWN_ONLY(table, column, list)                                           \
    PELTA_DROP_TRIGGER("tr_" #table "_revision_INSERT")                                 \
    PELTA_DROP_TRIGGER("tr_" #table "_changes_INSERT")                                  \
    PELTA_DROP_TRIGGER("tr_" #table "_revision_UPDATE")                                 \
    PELTA_DROP_TRIGGER("tr_" #table "_changes_UPDATE")                                  \
    PELTA_DROP_TRIGGER("tr_" #table "_revision_name")                                   \
    PELTA_DROP_TRIGGER("tr_" #table "_changes_NAME")                                    \
    PELTA_SHOWN_CHANGE(table, column, list,                                             \
                       "    INSERT INTO sys_revisionrows (Name, Row_ID) VALUES ('" list \
                       "', NULL);\n")
// The tables whose rows the items list names, with the column it shows.
#define PELTA_SHOWN_TABLES(M)               \
    M(nom_itemtypes, "Name", "ItemsList")   \
    M(nom_dimvalues, "Name", "ItemsList")   \
    M(nom_measures, "Code", "ItemsList")    \
    M(nom_costcenters, "Name", "ItemsList") \
    M(nom_mediafiles, "Name", "ItemsList")  \
    M(nom_stores, "Name", "ItemsList")      \
    M(nom_contragents, "Name", "ItemsList") \
    M(nom_finstruct, "Name", "ItemsList")
// An item's name shows in the rows of the items transformed into it and of
// its variants: only when it is another name, `logged` logs it.
#define PELTA_REFERRED_ITEM(logged)                                                    \
    PELTA_DROP_TRIGGER("tr_nom_items_changes_referred")                                \
    "-- (file databases only)\n"                                                       \
    "CREATE TRIGGER tr_nom_items_changes_referred AFTER UPDATE OF Name ON nom_items\n" \
    "WHEN OLD.Name IS NOT NEW.Name\n"                                                  \
    "    AND (EXISTS (SELECT 1 FROM nom_items r WHERE r.SecItm_ID = NEW.ID)\n"         \
    "    OR EXISTS (SELECT 1 FROM nom_items r WHERE r.VariantParentItm_ID = NEW.ID)) " \
    "BEGIN\n" logged "END;\n"
inline constexpr const char* kMigrationRevisionsShown = PELTA_SHOWN_TABLES(PELTA_SHOWN_ONLY)  //
    PELTA_REFERRED_ITEM(
        "    INSERT INTO sys_revisionrows (Name, Row_ID) VALUES ('ItemsList', NULL);\n");

// A row the items list names changed its name (a measure its code): the log
// names that row and its table (Ref), and the kept list reads again the
// items that refer to it instead of the whole list.
#define PELTA_SHOWN_BY_KEY(table, column, list)                               \
    PELTA_DROP_TRIGGER("tr_" #table "_shown")                                 \
    PELTA_SHOWN_CHANGE(                                                       \
        table, column, list,                                                  \
        "    INSERT INTO sys_revisionrows (Name, Row_ID, Ref) VALUES ('" list \
        "', NEW.ID, '" #table                                                 \
        "');\n"                                                               \
        "    DELETE FROM sys_revisionrows WHERE Seq <= last_insert_rowid() - 100000;\n")
inline constexpr const char* kMigrationRevisionsReferred =
    // The items that name a direction or a default store, found by it.
    "CREATE INDEX ix_nom_items_finstruct ON nom_items (FinStruct_ID) "
    "WHERE FinStruct_ID IS NOT NULL;\n"
    "CREATE INDEX ix_nom_items_cgstore ON nom_items (CgStore_ID) WHERE CgStore_ID IS NOT NULL;\n"
    "-- (file databases only)\n"
    "ALTER TABLE sys_revisionrows ADD COLUMN Ref VARCHAR(50);\n"  //
    PELTA_SHOWN_TABLES(PELTA_SHOWN_BY_KEY)                        //
    PELTA_REFERRED_ITEM(
        "    INSERT INTO sys_revisionrows (Name, Row_ID, Ref) VALUES ('ItemsList', NEW.ID, "
        "'nom_items');\n");

#undef PELTA_SHOWN_BY_KEY
#undef PELTA_SHOWN_CHANGE
#undef PELTA_SHOWN_TABLES
#undef PELTA_REFERRED_ITEM
#undef PELTA_SHOWN_ONLY
#undef PELTA_DROP_TRIGGER
#undef PELTA_CHANGED_NAME
#undef PELTA_CHANGED_ALL3
#undef PELTA_CHANGED_ALL
#undef PELTA_CHANGED_ROWS
#undef PELTA_CHANGED_ROW
#undef PELTA_REVISION_NAME_TRIGGERS
#undef PELTA_REVISION_TRIGGERS
#undef PELTA_REVISION_TRIGGER

}  // namespace pelta::bll

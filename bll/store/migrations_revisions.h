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

#undef PELTA_REVISION_NAME_TRIGGERS
#undef PELTA_REVISION_TRIGGERS
#undef PELTA_REVISION_TRIGGER

}  // namespace pelta::bll

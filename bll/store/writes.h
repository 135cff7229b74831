// Writing recordsets back into tables: the pending rows of a recordset by
// their status, with audit stamps, checks of the last change and an owner's
// scope, and deletes by key. Constraint failures of the database become
// refusals (refusal.h) that name the table, the columns and the row.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bll/store/database.h"
#include "bll/store/refusal.h"
#include "platform/automation/variant.h"
#include "platform/data/recordset.h"

namespace pelta::bll {

// Who writes and when: the stamps of the audit columns.
struct WriteContext {
    Database& db;
    std::string userId;
    Date now;
};

// How the rows of a recordset are written into one table.
struct TableWrite {
    std::string table;
    std::string key = "ID";
    // The field whose value names the offending row ("BllRowID") when a row
    // is refused; the key when empty.
    std::string rowIdField;
    // CU, CD on insert; LU, LD on insert and update.
    bool audit = false;
    // Updates require the stored LD to equal the LD the row was read with.
    bool checkLastChange = false;
    // Values that every written row takes (a parent key, copied head fields).
    std::vector<std::pair<std::string, Variant>> fixed;
    // Fields kept in a column of another name: {field, column}. A field named
    // like such a column is not written when the mapped field is there.
    std::vector<std::pair<std::string, std::string>> columnOf;
    // Columns the service keeps itself: never written from the rows.
    std::vector<std::string> readOnly;
    // Updates and deletes reach only the rows that satisfy `scope`, in which
    // "{}" stands for `scopeValue` ("Itm_ID = {}"): a row outside it counts as
    // gone (18), so a key of another owner's row changes nothing.
    std::string scope;
    Variant scopeValue;
    // Columns computed for every new and modified row: `derive` gets the
    // recordset on the row and answers their values in the order of
    // `derived`. A derived column is not also written from a field.
    std::vector<std::string> derived;
    std::function<std::vector<Variant>(Recordset& row)> derive;
    // Which pending rows this write takes; the others stay pending for a
    // later write (children deleted before their parents, added after).
    bool deletes = true;
    bool updates = true;
    bool inserts = true;
};

struct WriteResult {
    std::vector<std::string> keys;  // keys of the rows inserted or updated, in order
    bool changed = false;           // any row inserted, updated or deleted
};

// Writes the pending rows of `rs` by their status: deleted rows first, then
// modified, then new (new rows with an empty key get a new key). Columns of
// the recordset that the table lacks are ignored; an empty value of a NOT
// NULL column with a declared default takes the default. Violations raise
// Refusal.
WriteResult writeRows(WriteContext& ctx, Recordset& rs, const TableWrite& spec);
// Stamps LU, LD of an unchanged head whose rows changed, with the same check
// of the last change. Raises Refusal 18 when the head changed meanwhile.
void touchRow(WriteContext& ctx, Recordset& head, const TableWrite& spec);

// Deletes the records of `table` whose `keyField` is one of `keys`. Keys no
// longer there are skipped; a record others still refer to refuses 19.
void deleteRecords(Database& db, const std::string& table, const std::string& keyField,
                   const std::vector<std::string>& keys);

// The keys of a U+0001-joined key text.
std::vector<std::string> splitKeys(std::string_view keys);

}  // namespace pelta::bll

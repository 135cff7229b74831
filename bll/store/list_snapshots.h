// Large lists kept as their bytes between readings. A list is kept with the
// revision of the data it was read from (sys_revisions, kept by the file
// database's triggers) and handed out again, without a read, while that
// revision stands: the next opening of an unchanged list, by this session,
// another, or this program started again, costs copying its bytes.
//
// The bytes are kept in a file beside the database (its name and "-lists")
// and mapped, so the system can take their memory back and give it again
// from the file; when the file cannot be written they are kept in memory.
// Kept bytes are never changed, so sessions share them and no session sees
// another's edits.
//
// When the revision has moved on because rows of the list changed (the
// triggers log each changed row's key in sys_revisionrows), a kept list
// reads only those rows and puts them in their places; so it does with the
// rows that show a row of another table that was renamed (logged by its key
// and table). A change of anything else the list shows is logged without a
// key, and the list is read whole.
#pragma once

#include <memory>
#include <span>
#include <string_view>

#include "bll/store/columnar.h"
#include "bll/store/database.h"
#include "platform/automation/object.h"
#include "platform/data/bytes.h"
#include "platform/data/recordset.h"

namespace pelta::bll {

// Rows of a list that show what a row of `table` holds (its name): `keys`
// answers their keys, given that row's key as ?1.
struct ListReferrer {
    std::string_view table;
    std::string_view keys;
};

// How a list is ordered, and read in two parts at once when it is large:
// by `orderBy`, a column of distinct values that are those of `column` of
// `table`, the list's rows being that table's.
struct ListOrder {
    std::string_view orderBy;
    std::string_view table;
    std::string_view column;
    // The rows' key in `select` (an expression, and the field it gives):
    // the changed rows of a kept list are read by it. None: read whole.
    std::string_view keyExpr = {};
    std::string_view keyField = {};
    // The rows from which a list is read in two parts, on two connections.
    size_t partsFrom = 50000;
    // The changed rows a kept list reads by themselves, at most: past them
    // it is read whole.
    size_t mostChanged = 20000;
    // The rows that show what a changed row of another table holds, read
    // again by themselves; a change of a table of none is a change of all.
    std::span<const ListReferrer> referrers = {};
};

// The same rows as a list's statement, read whole at less cost: `select`
// gives, in place of each name of a small reference table the list joins,
// the key it is looked up by in `names` (ColumnarRows NameLookup).
struct WholeRead {
    std::string_view select;
    std::span<const NameLookup> names;
};

// The rows of `select` (no WHERE or ORDER BY of its own) in `order`, read
// as ColumnarRows::read with `params` and `fields` does, as a recordset's
// byte form to write into a bag: those kept for the same statement at the
// current revision of `list`, or read and kept (by `whole` when given, of
// the same parameters). Read each time from a server's database, or when
// `list` has no revision.
Ref<Persistable> keptListRows(Database& db, std::string_view list, std::string_view select,
                              const ListOrder& order, std::span<const Variant> params = {},
                              std::span<const FieldDef> fields = {}, const WholeRead& whole = {});

// A second connection to the database file of `db`, in a transaction that
// sees the data as `db` does for the revisions of `lists`, for a large read
// in two parts at once; null for a server's database, when it cannot be
// opened, or when one of those lists changed since `db`'s view began. Given
// up, it ends its transaction and is kept open for the next such read.
std::shared_ptr<Database> openAlike(Database& db, std::span<const std::string_view> lists);

// Forgets every list kept in memory, and the files of those of the database
// `file` (none when empty): the next reading reads afresh.
void forgetKeptLists(std::string_view file = {});

}  // namespace pelta::bll

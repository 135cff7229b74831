// Large lists read straight into the byte form of a recordset. A query's
// rows are gathered column by column as the recordset keeps them and written
// by the recordset's own writer (platform/data/recordset_writer.h), so a
// million rows reach the client's recordset without a value object per cell
// on the way. Each column's storage is released once written.
#pragma once

#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "bll/store/database.h"
#include "platform/data/bytes.h"
#include "platform/data/recordset_writer.h"

namespace pelta::bll {

// Columns of the rows that another query fills, read once for all the rows
// instead of a lookup per row. The query's first columns are a key, its
// others values: a row whose columns `keys` (by name) hold a key takes that
// key's values in its columns of the same names; a row of no key keeps its
// own, or an earlier side's that fills the same column. The first row of a
// key counts, so the query orders a key's rows best first.
//
// A side `ordered` comes in the order of its keys, and so do the rows (by
// their bytes, ascending): it is then read along with the rows, a key at a
// time, and none of its values is kept. Rows or side rows out of that order
// raise InvalidData rather than lose their values.
//
// Read in two parts (readInTwo), a side of a `range` (its column holding the
// rows' first key) reads the keys of each part only; a side of none is read
// whole by each.
struct SideColumns {
    std::string_view sql;
    std::vector<Variant> params;
    std::vector<std::string_view> keys;
    bool ordered = false;
    std::string_view range = {};
};

// A column of the rows that holds, in the statement, the key of a row of a
// small reference table (a type, a measure, a partner) and is written as
// what `sql` (one bound parameter, the key) answers of that row: its name,
// looked up once per key instead of joined for every row. The column takes
// the type `sql` declares; a key of no row gives Null, as a LEFT JOIN does.
struct NameLookup {
    std::string_view field;
    std::string_view sql;
};

class ColumnarRows final : public Persistable {
public:
    // Runs `sql` with `params` bound by position. Field types as readRecordset
    // gives them: the declared column types, `fields` for expressions, text
    // for other expressions. `sides` fill columns of the rows. The rows are
    // written in the order of the columns `orderBy` (RecordsetWriter::sortBy),
    // when given, else as the query gives them. `rows`: the number of rows
    // expected, when known (room is made for them at once).
    static Ref<ColumnarRows> read(Database& db, std::string_view sql,
                                  std::span<const Variant> params = {},
                                  std::span<const FieldDef> fields = {},
                                  std::span<const SideColumns> sides = {},
                                  std::span<const std::string_view> orderBy = {}, size_t rows = 0,
                                  std::span<const NameLookup> names = {});
    // As read, on two connections at once: the rows whose `column` (an
    // expression of `sql`'s rows) is before `middle` on `db`, the others on
    // `other` on a thread of its own, each part with its sides bounded alike
    // (SideColumns::range), the second part's rows written after the first's
    // and then ordered by `orderBy`. `sql` has a WHERE, or none, and may end
    // in an ORDER BY; `column` is never Null; `other` sees the same data as
    // `db`. `meanwhile`, when given, is called on this thread once the first
    // part is read, while the second may still be: another read on `db`.
    static Ref<ColumnarRows> readInTwo(
        Database& db, Database& other, std::string_view column, const Variant& middle,
        std::string_view sql, std::span<const Variant> params = {},
        std::span<const FieldDef> fields = {}, std::span<const SideColumns> sides = {},
        std::span<const std::string_view> orderBy = {}, size_t expected = 0,
        const std::function<void()>& meanwhile = {}, std::span<const NameLookup> names = {});
    // As read, of the rows whose `column` is one of `keys` only, each side of
    // a range (SideColumns::range) bounded alike: a few products' rows out of
    // a large list, with what they are formed on.
    static Ref<ColumnarRows> readOf(Database& db, std::string_view column,
                                    std::span<const Variant> keys, std::string_view sql,
                                    std::span<const Variant> params = {},
                                    std::span<const FieldDef> fields = {},
                                    std::span<const SideColumns> sides = {},
                                    std::span<const std::string_view> orderBy = {});
    // The rows of the byte form `kept` brought up to date with `changes` (of
    // the same fields, in the same order): rows whose Guid field `key` is one
    // of `replaced` taken out, those of `changes` put in their places by the
    // text field `order` (RecordsetWriter::merged).
    static Ref<ColumnarRows> merged(std::span<const uint8_t> kept, ColumnarRows& changes,
                                    std::string_view key, std::string_view order,
                                    std::span<const std::array<uint8_t, 16>> replaced);
    explicit ColumnarRows(RecordsetWriter rows) : rows_(std::move(rows)) {}

    size_t rowCount() const noexcept { return rows_.rowCount(); }
    std::string_view persistTag() const override { return "Recordset"; }
    // Written once: the columns are released as they are written, and a
    // second write raises InvalidProcedureCall.
    void persist(ByteWriter& w) const override { rows_.write(w); }
    size_t persistSize() const override { return rows_.byteSize(); }

private:
    // Writing releases what is written, under the const of a bag's write.
    mutable RecordsetWriter rows_;
};

}  // namespace pelta::bll

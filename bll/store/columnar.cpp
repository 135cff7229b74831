#include "bll/store/columnar.h"

#include <algorithm>
#include <array>
#include <deque>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "bll/store/reads.h"
#include "platform/automation/error.h"
#include "platform/automation/guid.h"

namespace pelta::bll {

namespace {

// The last key text of a column and its bytes: keys of few values (measures,
// currencies, groups) repeat row after row and are decoded once per run.
struct LastKey {
    std::string text;
    std::array<uint8_t, 16> bytes{};
};

void appendKey(RecordsetWriter& out, size_t f, std::string_view text, LastKey& last) {
    if (last.text.empty() || text != last.text) {
        auto g = Guid::parse(text);
        if (!g)
            raise(errc::InvalidData,
                  "The column " + out.field(f).name + " holds a key that is not a GUID",
                  "Database");
        last.text.assign(text);
        last.bytes = g->bytes;
    }
    out.appendGuid(f, last.bytes);
}

// The value of column `c` of the current row into field `f` of `out`, of
// the kind of the field's type.
void appendValue(RecordsetWriter& out, size_t f, const Statement& st, int c, const ColumnType& as,
                 LastKey& last) {
    if (st.isNull(c)) {
        out.appendNull(f);
        return;
    }
    switch (as.field) {
        case FieldType::Boolean:
            out.appendBoolean(f, st.int64(c) != 0);
            break;
        case FieldType::Long:
            out.appendLong(f, static_cast<int32_t>(st.int64(c)));
            break;
        case FieldType::Double:
            out.appendDouble(f, st.real(c));
            break;
        case FieldType::Date:
            out.appendDouble(f, st.value(c, as).toDate().oa);
            break;
        case FieldType::Currency:
            out.appendCurrency(f, st.value(c, as).toCurrency().scaled);
            break;
        case FieldType::Decimal:
            out.appendDecimal(f, st.value(c, as).toDecimal());
            break;
        case FieldType::Guid:
            appendKey(out, f, st.text(c), last);
            break;
        case FieldType::Text:
        case FieldType::LongText:
        case FieldType::Binary:
            out.appendText(f, st.text(c));
            break;
    }
}

// A value kept from a side query, as appendValue would write it.
Variant keptValue(const Statement& st, int c, const ColumnType& as) {
    if (st.isNull(c)) return Variant::null();
    switch (as.field) {
        case FieldType::Guid:
        case FieldType::Text:
        case FieldType::LongText:
        case FieldType::Binary:
            return Variant(std::string(st.text(c)));
        default:
            return st.value(c, as);
    }
}

void appendKept(RecordsetWriter& out, size_t f, const Variant& v, const ColumnType& as,
                LastKey& last) {
    if (v.isNull()) {
        out.appendNull(f);
        return;
    }
    switch (as.field) {
        case FieldType::Boolean:
            out.appendBoolean(f, v.toBool());
            break;
        case FieldType::Long:
            out.appendLong(f, v.toLong());
            break;
        case FieldType::Double:
            out.appendDouble(f, v.toDouble());
            break;
        case FieldType::Date:
            out.appendDouble(f, v.toDate().oa);
            break;
        case FieldType::Currency:
            out.appendCurrency(f, v.toCurrency().scaled);
            break;
        case FieldType::Decimal:
            out.appendDecimal(f, v.toDecimal());
            break;
        case FieldType::Guid:
            appendKey(out, f, v.str(), last);
            break;
        case FieldType::Text:
        case FieldType::LongText:
        case FieldType::Binary:
            out.appendText(f, v.str());
            break;
    }
}

struct KeyHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const noexcept {
        return std::hash<std::string_view>{}(s);
    }
};

// The key of a row: its key columns' texts, each closed by a unit separator.
// False when one of them is Null: such a row has no key.
bool keyOf(const Statement& st, std::span<const int> columns, std::string& key) {
    key.clear();
    for (int c : columns) {
        if (st.isNull(c)) return false;
        key += st.text(c);
        key += '\x1f';
    }
    return true;
}

int columnNamed(std::span<const FieldDef> defs, std::string_view name) {
    for (size_t c = 0; c < defs.size(); ++c)
        if (sameName(defs[c].name, name)) return static_cast<int>(c);
    raise(errc::InvalidProcedureCall, "No column " + std::string(name) + " to fill", "Database");
}

// One of two parts of rows read at once: the rows whose `column` is before
// `middle`, or the others; or, with `keys`, the rows whose `column` is one
// of them.
struct Part {
    std::string_view column;
    const Variant* middle;
    bool upper;
    std::span<const Variant> keys = {};
};

// `sql`, a single SELECT, with `condition` added to its WHERE, or made its
// WHERE, before its ORDER BY: of the clauses outside parentheses and quotes.
std::string withCondition(std::string_view sql, std::string_view condition) {
    size_t where = std::string_view::npos, order = std::string_view::npos;
    int depth = 0;
    bool quoted = false;
    for (size_t i = 0; i < sql.size(); ++i) {
        const char c = sql[i];
        if (c == '\'') quoted = !quoted;
        if (quoted) continue;
        if (c == '(') ++depth;
        if (c == ')') --depth;
        if (depth != 0 || c != ' ') continue;
        if (sql.substr(i, 7) == " WHERE ") where = i;
        if (sql.substr(i, 10) == " ORDER BY ") order = i;
    }
    const size_t at = std::min(order, sql.size());
    std::string out(sql.substr(0, at));
    out += where < at ? " AND " : " WHERE ";
    out += condition;
    out += sql.substr(at);
    return out;
}

// `sql` bounded to `part` by its `column`, the middle bound (or the keys)
// the last of `params`.
std::string bounded(std::string_view sql, std::vector<Variant>& params, const Part& part,
                    std::string_view column) {
    if (part.middle) {
        params.push_back(*part.middle);
        return withCondition(sql, std::string(column) + (part.upper ? " >= ?" : " < ?") +
                                      std::to_string(params.size()));
    }
    std::string in = std::string(column) + " IN (";
    for (size_t k = 0; k < part.keys.size(); ++k) {
        params.push_back(part.keys[k]);
        in += (k ? ", ?" : "?") + std::to_string(params.size());
    }
    return withCondition(sql, in + ")");
}

// The rows in the order of the fields named `orderBy`.
void sortRows(RecordsetWriter& rows, std::span<const std::string_view> orderBy) {
    if (orderBy.empty()) return;
    std::vector<size_t> by;
    for (std::string_view name : orderBy) {
        const int f = rows.fieldIndex(name);
        if (f < 0)
            raise(errc::InvalidProcedureCall, "No column " + std::string(name) + " to order by",
                  "Database");
        by.push_back(static_cast<size_t>(f));
    }
    rows.sortBy(by);
}

// Rows or a side's rows that do not come in the order of their keys (a
// database whose text order is not that of the bytes): the read is made
// again with every side kept whole.
struct OutOfOrder {};

// One side query. Not ordered: read whole, the values of the first row of
// each key kept. Ordered: read along with the rows, standing on the first
// row of the key last looked for, or on the first after it.
struct SideValues {
    std::vector<int> rowKeys;  // the key's columns in the rows
    std::vector<int> fills;    // the rows' column of each value
    std::unordered_map<std::string, uint32_t, KeyHash, std::equal_to<>> at;
    std::vector<Variant> values;  // fills.size() per key
    int hit = -1;                 // the current row's key, or -1
    // Ordered only.
    std::unique_ptr<Statement> st;
    int keyCount = 0;
    std::vector<int> own;  // the key's columns in the side
    bool hasRow = false;
    std::string ownKey, before, lastKey;

    SideValues(Database& db, const SideColumns& side, bool merge, std::span<const FieldDef> defs,
               std::span<const ColumnType> types) {
        for (std::string_view k : side.keys)
            rowKeys.push_back(columnNamed(defs, k));
        st = prepareBound(db, side.sql, side.params);
        keyCount = static_cast<int>(side.keys.size());
        for (int c = 0; c < keyCount; ++c)
            own.push_back(c);
        hasRow = st->step();
        for (int c = keyCount; c < st->columnCount(); ++c)
            fills.push_back(columnNamed(defs, st->columnName(c)));
        if (side.ordered && merge) {
            settle();
            return;
        }
        std::string key;
        for (; hasRow; hasRow = st->step()) {
            if (!keyOf(*st, own, key)) continue;
            const auto next =
                static_cast<uint32_t>(values.size() / std::max<size_t>(fills.size(), 1));
            auto [it, added] = at.try_emplace(key, next);
            if (!added) continue;
            for (size_t v = 0; v < fills.size(); ++v)
                values.push_back(keptValue(*st, keyCount + static_cast<int>(v),
                                           types[static_cast<size_t>(fills[v])]));
        }
        st.reset();
    }

    bool ordered() const noexcept { return st != nullptr; }

    // Past side rows of no key, taking the key of the row it stands on.
    void settle() {
        while (hasRow && !keyOf(*st, own, ownKey))
            hasRow = st->step();
    }

    // Ordered: stands on the rows of `key`, a row's key no smaller than the
    // last one's.
    void seek(const std::string& key) {
        if (key < lastKey) throw OutOfOrder{};
        lastKey.assign(key);
        while (hasRow && ownKey < key)
            next();
        hit = hasRow && ownKey == key ? 0 : -1;
    }

    // Ordered: the rest of the side, read to the end so that a row before
    // its place is found, whose values were then missed.
    void drain() {
        while (hasRow)
            next();
    }

    void next() {
        before.swap(ownKey);
        hasRow = st->step();
        settle();
        if (hasRow && ownKey < before) throw OutOfOrder{};
    }
};

// A column written as the names its keys are looked up to, each key looked
// up once; keys of few values come row after row and the last one is kept
// at hand.
struct NamesOf {
    std::unique_ptr<Statement> st;
    std::unordered_map<std::string, std::optional<std::string>, KeyHash, std::equal_to<>> found;
    std::string lastKey;
    const std::optional<std::string>* last = nullptr;

    const std::optional<std::string>& of(std::string_view key) {
        if (last && key == lastKey) return *last;
        auto it = found.find(key);
        if (it == found.end()) {
            st->reset();
            st->bindText(1, key);
            std::optional<std::string> name;
            if (st->step() && !st->isNull(0)) name.emplace(st->text(0));
            it = found.emplace(std::string(key), std::move(name)).first;
        }
        lastKey.assign(key);
        last = &it->second;
        return *last;
    }
};

Ref<ColumnarRows> readRows(Database& db, std::string_view sql, std::span<const Variant> params,
                           std::span<const FieldDef> fields, std::span<const SideColumns> sides,
                           std::span<const std::string_view> orderBy, bool merge, size_t rows,
                           std::span<const NameLookup> names, const Part* part) {
    std::vector<Variant> bound(params.begin(), params.end());
    const std::string text = part ? bounded(sql, bound, *part, part->column) : std::string(sql);
    auto st = prepareBound(db, text, bound);
    // A part's sides of a range read that part's keys.
    std::vector<SideColumns> ofPart(sides.begin(), sides.end());
    std::deque<std::string> partSql;
    for (SideColumns& side : ofPart) {
        if (!part || side.range.empty()) continue;
        side.sql = partSql.emplace_back(bounded(side.sql, side.params, *part, side.range));
    }
    const int n = st->columnCount();
    bool hasRow = st->step();
    std::vector<FieldDef> defs;
    std::vector<ColumnType> types;
    for (int c = 0; c < n; ++c) {
        if (auto shape = resultShape(*st, c, fields)) {
            defs.push_back(std::move(shape->field));
            types.push_back(shape->type);
        } else {
            // An expression of no declared type: text.
            defs.push_back(field(st->columnName(c).c_str(), FieldType::Text));
            types.emplace_back();
        }
    }
    // Columns of names looked up, of the type of the name.
    std::vector<NamesOf> lookups;
    std::vector<int> lookedUp(static_cast<size_t>(n), -1);
    for (const NameLookup& name : names) {
        const auto c = static_cast<size_t>(columnNamed(defs, name.field));
        auto named = db.prepare(name.sql);
        auto shape = resultShape(*named, 0, {});
        if (!shape ||
            (shape->type.field != FieldType::Text && shape->type.field != FieldType::LongText))
            raise(errc::InvalidProcedureCall, "The names of " + defs[c].name + " are not texts",
                  "Database");
        shape->field.name = defs[c].name;
        defs[c] = std::move(shape->field);
        types[c] = shape->type;
        lookedUp[c] = static_cast<int>(lookups.size());
        lookups.push_back({std::move(named), {}, {}, nullptr});
    }
    // The sides filling each column, the last first: which side, and the
    // value's place there.
    std::vector<SideValues> read;
    read.reserve(ofPart.size());
    std::vector<std::vector<std::pair<int, int>>> filledBy(static_cast<size_t>(n));
    for (const SideColumns& side : ofPart) {
        read.emplace_back(db, side, merge, defs, types);
        for (size_t v = 0; v < read.back().fills.size(); ++v) {
            auto& by = filledBy[static_cast<size_t>(read.back().fills[v])];
            by.insert(by.begin(), {static_cast<int>(read.size() - 1), static_cast<int>(v)});
        }
    }
    RecordsetWriter out(defs);
    out.reserve(rows);
    std::vector<LastKey> keys(static_cast<size_t>(n));
    std::string key;
    while (hasRow) {
        // Sides of the same key columns one after another make the key once.
        const std::vector<int>* made = nullptr;
        bool keyed = false;
        for (SideValues& side : read) {
            if (!made || *made != side.rowKeys) keyed = keyOf(*st, side.rowKeys, key);
            made = &side.rowKeys;
            if (!keyed) {
                side.hit = -1;
            } else if (side.ordered()) {
                side.seek(key);
            } else {
                auto it = side.at.find(key);
                side.hit = it == side.at.end() ? -1 : static_cast<int>(it->second);
            }
        }
        for (int c = 0; c < n; ++c) {
            const auto i = static_cast<size_t>(c);
            if (lookedUp[i] >= 0) {
                const std::optional<std::string>* name = nullptr;
                if (!st->isNull(c))
                    name = &lookups[static_cast<size_t>(lookedUp[i])].of(st->text(c));
                if (name && *name)
                    out.appendText(i, **name);
                else
                    out.appendNull(i);
                continue;
            }
            const SideValues* from = nullptr;
            int value = 0;
            for (const auto& [s, v] : filledBy[i]) {
                const SideValues& side = read[static_cast<size_t>(s)];
                if (side.hit < 0) continue;
                from = &side;
                value = v;
                break;
            }
            if (!from)
                appendValue(out, i, *st, c, types[i], keys[i]);
            else if (from->ordered())
                appendValue(out, i, *from->st, from->keyCount + value, types[i], keys[i]);
            else
                appendKept(out, i,
                           from->values[static_cast<size_t>(from->hit) * from->fills.size() +
                                        static_cast<size_t>(value)],
                           types[i], keys[i]);
        }
        out.endRow();
        hasRow = st->step();
    }
    for (SideValues& side : read)
        if (side.ordered()) side.drain();
    sortRows(out, orderBy);
    return makeRef<ColumnarRows>(std::move(out));
}

// readRows with its ordered sides read along with the rows, or, when they
// do not come in the rows' order, read again with every side kept whole.
Ref<ColumnarRows> readRowsInOrder(Database& db, std::string_view sql,
                                  std::span<const Variant> params, std::span<const FieldDef> fields,
                                  std::span<const SideColumns> sides,
                                  std::span<const std::string_view> orderBy, size_t rows,
                                  std::span<const NameLookup> names, const Part* part = nullptr) {
    try {
        return readRows(db, sql, params, fields, sides, orderBy, true, rows, names, part);
    } catch (const OutOfOrder&) {
        return readRows(db, sql, params, fields, sides, orderBy, false, rows, names, part);
    }
}

}  // namespace

Ref<ColumnarRows> ColumnarRows::read(Database& db, std::string_view sql,
                                     std::span<const Variant> params,
                                     std::span<const FieldDef> fields,
                                     std::span<const SideColumns> sides,
                                     std::span<const std::string_view> orderBy, size_t rows,
                                     std::span<const NameLookup> names) {
    return readRowsInOrder(db, sql, params, fields, sides, orderBy, rows, names);
}

Ref<ColumnarRows> ColumnarRows::readOf(Database& db, std::string_view column,
                                       std::span<const Variant> keys, std::string_view sql,
                                       std::span<const Variant> params,
                                       std::span<const FieldDef> fields,
                                       std::span<const SideColumns> sides,
                                       std::span<const std::string_view> orderBy) {
    if (keys.empty())
        raise(errc::InvalidProcedureCall, "No keys to read the rows of", "ColumnarRows");
    const Part part{column, nullptr, false, keys};
    return readRowsInOrder(db, sql, params, fields, sides, orderBy, keys.size(), {}, &part);
}

Ref<ColumnarRows> ColumnarRows::readInTwo(
    Database& db, Database& other, std::string_view column, const Variant& middle,
    std::string_view sql, std::span<const Variant> params, std::span<const FieldDef> fields,
    std::span<const SideColumns> sides, std::span<const std::string_view> orderBy, size_t expected,
    const std::function<void()>& meanwhile, std::span<const NameLookup> names) {
    auto readPart = [&](Database& on, bool upper) {
        const Part part{column, &middle, upper};
        // The first part takes the second's rows after its own.
        const size_t room = upper ? expected - expected / 2 : expected;
        return readRowsInOrder(on, sql, params, fields, sides, {}, room, names, &part);
    };
    Ref<ColumnarRows> later;
    std::exception_ptr failed;
    std::thread helper([&] {
        try {
            later = readPart(other, true);
        } catch (...) {
            failed = std::current_exception();
        }
    });
    Ref<ColumnarRows> rows;
    try {
        rows = readPart(db, false);
        if (meanwhile) meanwhile();
    } catch (...) {
        helper.join();
        throw;
    }
    helper.join();
    if (failed) std::rethrow_exception(failed);
    rows->rows_.append(std::move(later->rows_));
    sortRows(rows->rows_, orderBy);
    return rows;
}

Ref<ColumnarRows> ColumnarRows::merged(std::span<const uint8_t> kept, ColumnarRows& changes,
                                       std::string_view key, std::string_view order,
                                       std::span<const std::array<uint8_t, 16>> replaced) {
    auto fieldOf = [&](std::string_view name) {
        const int f = changes.rows_.fieldIndex(name);
        if (f < 0)
            raise(errc::InvalidProcedureCall, "The rows have no field " + std::string(name),
                  "ColumnarRows");
        return static_cast<size_t>(f);
    };
    const size_t k = fieldOf(key), o = fieldOf(order);
    return makeRef<ColumnarRows>(
        RecordsetWriter::merged(kept, std::move(changes.rows_), k, o, replaced));
}

}  // namespace pelta::bll

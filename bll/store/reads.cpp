// Reading the database into recordsets, and the small helpers of texts and
// shapes the operations share.
#include "bll/store/reads.h"
#include "platform/automation/ascii.h"

#include <algorithm>

namespace pelta::bll {

namespace {

// The shape of a result column without a declared type, from its first value.
FieldDef fieldFromValue(std::string name, const Variant& v) {
    // Maps only the kinds a result column can hold when it has no declared type: Long, Decimal,
    // Double and Bytes keep their kind, and every other kind becomes Text. When the query returns
    // no row, the caller passes an Empty Variant, so the column falls to the default and is shaped
    // as Text.
    FieldDef f;
    f.name = std::move(name);
    switch (v.type()) {
        case VarType::Long:
            f.type = FieldType::Long;
            break;
        case VarType::Decimal:
            f.type = FieldType::Decimal;
            break;
        case VarType::Double:
            f.type = FieldType::Double;
            break;
        case VarType::Bytes:
            f.type = FieldType::Binary;
            break;
        default:
            f.type = FieldType::Text;
            break;
    }
    return f;
}

}  // namespace

bool sameName(std::string_view a, std::string_view b) noexcept {
    return equalsNoCaseAscii(a, b);
}

FieldDef field(const char* name, FieldType type) {
    FieldDef f;
    f.name = name;
    f.type = type;
    return f;
}

FieldDef decimalField(const char* name, uint8_t precision, uint8_t scale) {
    FieldDef f = field(name, FieldType::Decimal);
    f.precision = precision;
    f.scale = scale;
    return f;
}

// The fields are appended before open() is called, and no row is ever added, so the recordset is
// open and has a record count of zero.
Ref<Recordset> emptyList(std::span<const FieldDef> fields) {
    auto rs = makeRef<Recordset>();
    for (const FieldDef& f : fields)
        rs->appendField(f);
    rs->open();
    return rs;
}

Ref<Recordset> emptyList(std::initializer_list<FieldDef> fields) {
    return emptyList(std::span<const FieldDef>(fields.begin(), fields.size()));
}

Ref<Recordset> emptyKeyed() {
    return emptyList({field("ID", FieldType::Guid), field("Code", FieldType::Text),
                      field("Name", FieldType::Text)});
}

// Only spaces and tabs count as blank characters, and only string values are examined. For
// example, " \t " is blank, while the number 0 or the text "0" is not.
bool isBlank(const Variant& v) {
    if (v.isEmpty() || v.isNull()) return true;
    if (!v.isString()) return false;
    return v.str().find_first_not_of(" \t") == std::string::npos;
}

// A blank value returns an empty string before the search runs, so a string that reaches the
// search has a non-space character and b is found. Example: "  ab\t" gives b = 2 and a last
// non-space index of 3, so the length is 3 - 2 + 1 = 2 and the result is "ab".
std::string trimmed(const Variant& v) {
    if (isBlank(v)) return {};
    std::string s = v.toString();
    const size_t b = s.find_first_not_of(" \t");
    return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

// params[0] is bound to ?1, params[1] to ?2, and so on. The untyped bind is used, so with the
// SQLite engine a Decimal value raises, because a decimal needs its column's scale to be bound.
std::unique_ptr<Statement> prepareBound(Database& db, std::string_view sql,
                                        std::span<const Variant> params) {
    auto st = db.prepare(sql);
    for (size_t i = 0; i < params.size(); ++i)
        st->bind(static_cast<int>(i + 1), params[i]);
    return st;
}

// A field in `given` wins over the column's declared type, and the names are compared without
// regard to ASCII case. The field is renamed to the statement's own spelling of the column, so the
// recordset shows the name as the query returns it.
std::optional<ResultShape> resultShape(const Statement& st, int column,
                                       std::span<const FieldDef> given) {
    std::string name = st.columnName(column);
    auto it = std::find_if(given.begin(), given.end(),
                           [&](const FieldDef& f) { return sameName(f.name, name); });
    if (it != given.end()) {
        ResultShape shape{*it, {}};
        shape.field.name = std::move(name);
        shape.type.field = it->type;
        shape.type.size = it->definedSize;
        shape.type.precision = it->precision;
        shape.type.scale = it->scale;
        return shape;
    }
    if (auto t = ColumnType::parse(st.columnDeclType(column)))
        return ResultShape{t->fieldDef(std::move(name)), *t};
    return std::nullopt;
}

Ref<Recordset> readRecordset(Database& db, std::string_view sql, std::span<const Variant> params,
                             std::span<const FieldDef> fields) {
    auto st = prepareBound(db, sql, params);
    const int n = st->columnCount();
    std::vector<ColumnType> types(static_cast<size_t>(n));
    std::vector<bool> typed(static_cast<size_t>(n), false);
    auto rs = makeRef<Recordset>();
    // The first row is fetched before the fields are built, so that a column with no shape can
    // take its kind from its first value.
    bool hasRow = st->step();
    for (int c = 0; c < n; ++c) {
        if (auto shape = resultShape(*st, c, fields)) {
            types[c] = shape->type;
            typed[c] = true;
            rs->appendField(std::move(shape->field));
            continue;
        }
        FieldDef f = fieldFromValue(st->columnName(c), hasRow ? st->value(c) : Variant());
        types[c].field = f.type;
        rs->appendField(std::move(f));
    }
    rs->open();
    while (hasRow) {
        rs->addNew();
        for (int c = 0; c < n; ++c) {
            if (st->isNull(c)) continue;  // a new row starts as Nulls
            // Typed columns are read with their ColumnType, so that a decimal stored as a scaled
            // integer comes back with its scale and a date comes back as a Date. Untyped columns
            // keep the engine's own kind for the value.
            rs->setValue(static_cast<size_t>(c), typed[c] ? st->value(c, types[c]) : st->value(c));
        }
        rs->update();
        hasRow = st->step();
    }
    // This runs after every row has been added, so the added rows are not left pending as new
    // ones. moveFirst is skipped on an empty result because there is no row to move to.
    rs->updateBatch();
    if (rs->recordCount() > 0) rs->moveFirst();
    return rs;
}

Ref<Recordset> readList(Database& db, const ListDef& list) {
    std::string sql = list.select;
    // `select` must not carry its own ORDER BY, because the order is appended after it.
    if (!list.orderBy.empty()) sql += " ORDER BY " + list.orderBy;
    return readRecordset(db, sql, {}, list.fields);
}

Ref<Recordset> readListRow(Database& db, const ListDef& list, const std::string& key) {
    Variant params[] = {Variant(key)};
    // The key is always bound as text to ?1, so `keyExpr` is compared with `=` against a text
    // value.
    return readRecordset(db, list.select + " WHERE " + list.keyExpr + " = ?1", params, list.fields);
}

Ref<Recordset> readReferenceList(Database& db, const ReferenceList& list) {
    // Without `from`, no query runs at all.
    if (!list.from) return list.fields.empty() ? emptyKeyed() : emptyList(list.fields);
    std::string sql = std::string("SELECT ") + list.columns + " FROM " + list.from;
    // `where` is dereferenced, so it must never be null; an empty string leaves out the WHERE
    // clause. `orderBy` is always appended and must be set whenever `from` is.
    if (*list.where) sql += std::string(" WHERE ") + list.where;
    sql += std::string(" ORDER BY ") + list.orderBy;
    if (!list.param) return readRecordset(db, sql, {}, list.fields);
    const std::string value = setting(db, list.param);
    // An unset or empty parameter is bound as Null. Any comparison with ?1 is then NULL, and it
    // matches no row unless the SQL tests it with IS NULL.
    const Variant params[] = {value.empty() ? Variant::null() : Variant(value)};
    return readRecordset(db, sql, params, list.fields);
}

std::string setting(Database& db, std::string_view name) {
    // Only the first matching row is read. A missing row and a Null value both return an empty
    // string, so the two cases cannot be told apart.
    auto st = db.prepare("SELECT Value FROM sys_settings WHERE Name = ?1");
    st->bindText(1, name);
    if (!st->step() || st->isNull(0)) return {};
    return std::string(st->text(0));
}

}  // namespace pelta::bll

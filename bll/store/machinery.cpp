// Shared machinery of the operations: reading lists and records into
// recordsets, writing recordsets back by row status, deleting by key, and
// turning constraint failures of the database into refusals.
#include <algorithm>
#include <cctype>
#include <map>
#include <mutex>

#include "bll/operations/operations.h"
#include "platform/automation/guid.h"

namespace pelta::bll {

namespace {

// Compares two names ignoring ASCII case, as column and field names are matched throughout: "code"
// equals "Code", and names of different lengths are unequal at once. Each char goes through
// unsigned char first, because std::tolower is undefined for negative values other than EOF.
bool sameName(std::string_view a, std::string_view b) noexcept {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

// The four audit columns that writeRows fills itself: CU and CD only on insert, and LU and LD on
// both insert and update. When a write is audited, planWrite keeps them out of the mapped fields,
// so a recordset's own values for them are never written.
bool isAuditColumn(std::string_view name) noexcept {
    return sameName(name, "CU") || sameName(name, "CD") || sameName(name, "LU") ||
           sameName(name, "LD");
}

// A function-local static, so registerList can run while operations() is still building its
// registry, whatever the order of static initialization. std::less<> lets findList look a screen
// up by string_view without building a std::string.
std::map<std::string, ListDef, std::less<>>& listTable() {
    static std::map<std::string, ListDef, std::less<>> lists;
    return lists;
}

// The shape of a result column without a declared type, from its first value.
FieldDef fieldFromValue(std::string name, const Variant& v) {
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
        // Every other type falls here, and so does the empty Variant that readRecordset passes
        // when the statement has no rows, so such a column reads as Text.
        default:
            f.type = FieldType::Text;
            break;
    }
    return f;
}

// Empty, Null and "" count as no key, but a string of spaces does not, unlike isBlank. A blank key
// gets a new GUID on insert, and it keeps BllRowID out of a refusal.
bool isBlankKey(const Variant& v) {
    return v.isEmpty() || v.isNull() || (v.isString() && v.str().empty());
}

// A field index below zero means the recordset lacks that field, and the result is Null. A deleted
// row gives its original value, the key as it was read, rather than its current value.
Variant rowValue(Recordset& rs, int field, bool deleted) {
    if (field < 0) return Variant::null();
    return deleted ? rs.originalValue(static_cast<size_t>(field))
                   : rs.value(static_cast<size_t>(field));
}

// A refusal for a unique constraint: 10 for the code, 11 for the name, 20
// for any other set of columns.
Refusal uniqueRefusal(const DbError& e, const std::string& table, const Variant& rowId) {
    const auto& cols = e.columns();
    int32_t code = bllerr::DuplicateValues;
    // The code is chosen only when a single column is named: a failure on (Code, Company) stays
    // DuplicateValues. Both names go through sameName, so "CODE" also gives DuplicateCode.
    if (cols.size() == 1 && sameName(cols[0], "Code")) code = bllerr::DuplicateCode;
    if (cols.size() == 1 && sameName(cols[0], "Name")) code = bllerr::DuplicateName;
    Refusal r(code);
    std::string columns;
    // Joins the columns as "Code, Company", with no separator before the first.
    for (const auto& c : cols)
        columns += (columns.empty() ? "" : ", ") + c;
    // The table the error names is preferred. The written table stands in when the error names
    // none.
    r.with("BllTable", e.table().empty() ? table : e.table())
        .with("BllColumn", columns)
        .with("BllSqlError", std::string(e.description()));
    if (!isBlankKey(rowId)) r.with("BllRowID", rowId);
    return r;
}

// Which reference of a row being written points nowhere.
Refusal brokenLinkRefusal(Database& db, const DbError& e, const std::string& table,
                          const std::vector<std::pair<std::string, Variant>>& values,
                          const Variant& rowId) {
    // Looks at each foreign key of the written table in turn. It takes the value being written to
    // that key's column and looks for it in the referred table. The first value with no match
    // names BllTable and BllColumn. When none is found, the refusal carries only the database's
    // description.
    Refusal r(bllerr::ExistingLinks);
    for (const ForeignKey& fk : db.foreignKeysOf(table)) {
        auto it = std::find_if(values.begin(), values.end(),
                               [&](const auto& p) { return sameName(p.first, fk.column); });
        // A column that is not written, or that is written blank, cannot be the broken reference,
        // so it is passed over.
        if (it == values.end() || isBlankKey(it->second)) continue;
        auto st = db.prepare("SELECT 1 FROM " + db.quote(fk.refTable) + " WHERE " +
                             db.quote(fk.refColumn) + " = ?1");
        // Values that are not strings are bound as their text form. So a number key 5 is looked up
        // as "5".
        st->bind(1, it->second.isString() ? it->second : Variant(it->second.toString()));
        if (!st->step()) {
            r.with("BllTable", fk.refTable).with("BllColumn", fk.column);
            break;
        }
    }
    r.with("BllSqlError", std::string(e.description()));
    if (!isBlankKey(rowId)) r.with("BllRowID", rowId);
    return r;
}

// Which table still refers to the record of `key`.
Refusal existingLinksRefusal(Database& db, const DbError& e, const std::string& table,
                             const std::string& key) {
    // Looks for the first table that still has a row pointing at `key`. Keys that cascade are
    // skipped, since their rows would be deleted along with the record. LIMIT 1 is enough, because
    // only existence matters.
    Refusal r(bllerr::ExistingLinks);
    for (const ForeignKey& fk : db.foreignKeysTo(table)) {
        if (fk.cascades) continue;
        auto st = db.prepare("SELECT 1 FROM " + db.quote(fk.table) + " WHERE " +
                             db.quote(fk.column) + " = ?1 LIMIT 1");
        st->bindText(1, key);
        if (st->step()) {
            // The referred column names the kind of link: "ID" reads as links
            // from the table named.
            r.with("BllTable", fk.table).with("BllColumn", fk.refColumn);
            break;
        }
    }
    r.with("BllSqlError", std::string(e.description())).with("BllRowID", key);
    return r;
}

}  // namespace

// --- Context and registry ---------------------------------------------------

void OperationContext::require(std::string_view screen, int32_t flag) const {
    // Every bit of `flag` must be granted. For example, rights 0b0101 against flag 0b0110 leaves
    // 0b0100, which is not 0b0110, so the call is refused.
    if ((rightsOf(screen) & flag) != flag) throw Refusal(bllerr::NoRights);
}

std::string OperationContext::text(std::string_view name) const {
    // An absent property and a Null one both read as "". Callers cannot tell them apart from an
    // empty string.
    Variant v = request.readProperty(name);
    if (v.isEmpty() || v.isNull()) return {};
    return v.toString();
}

// A property that is missing or Null reads as false. Any other value goes through Variant::toBool.
bool OperationContext::flag(std::string_view name) const {
    Variant v = request.readProperty(name);
    if (v.isEmpty() || v.isNull()) return false;
    return v.toBool();
}

Ref<Recordset> OperationContext::recordset(std::string_view name) const {
    Variant v = request.readProperty(name);
    // Any property value that is not an object gives a null Ref.
    if (!v.isObject()) return {};
    return Ref<Recordset>(query<Recordset>(v.object()));
}

void OperationRegistry::add(std::string name, OperationFn fn, bool writes) {
    // Adding a name that is already registered replaces the earlier operation.
    ops_[std::move(name)] = OperationDef{fn, writes};
}

const OperationDef* OperationRegistry::find(std::string_view name) const {
    // The pointer returned stays valid because the registry is a const static that is never
    // changed after it is built.
    auto it = ops_.find(std::string(name));
    return it == ops_.end() ? nullptr : &it->second;
}

const OperationRegistry& operations() {
    // Built once on first use, by a lambda that initializes a static; C++ makes that
    // initialization run once even across threads. The register functions also call registerList,
    // which is why findList calls operations() first.
    static const OperationRegistry registry = [] {
        OperationRegistry r;
        registerSecurityOperations(r);
        registerCurrencyOperations(r);
        registerPartnerOperations(r);
        registerItemOperations(r);
        return r;
    }();
    return registry;
}

// --- Lists ------------------------------------------------------------------

void registerList(std::string screen, ListDef def) {
    // Registering the same screen a second time replaces its ListDef.
    listTable()[std::move(screen)] = std::move(def);
}

const ListDef* findList(std::string_view screen) {
    operations();  // lists are registered with the operations
    auto& lists = listTable();
    auto it = lists.find(screen);
    return it == lists.end() ? nullptr : &it->second;
}

FieldDef field(const char* name, FieldType type) {
    FieldDef f;
    f.name = name;
    f.type = type;
    return f;
}

// The recordset is opened with no rows, so a caller can answer a list that has its columns but
// nothing read.
Ref<Recordset> emptyList(std::initializer_list<FieldDef> fields) {
    auto rs = makeRef<Recordset>();
    for (const FieldDef& f : fields)
        rs->appendField(f);
    rs->open();
    return rs;
}

// Only a string made of spaces and tabs counts as blank. Non-string values such as 0 or false
// never do.
bool isBlank(const Variant& v) {
    if (v.isEmpty() || v.isNull()) return true;
    if (!v.isString()) return false;
    return v.str().find_first_not_of(" \t") == std::string::npos;
}

// Trims spaces and tabs from both ends. isBlank has already ruled out an all-blank string, so `b`
// is never npos. For example, "  ab \t" gives b = 2 and a last index of 3, so substr(2, 2) yields
// "ab".
std::string trimmed(const Variant& v) {
    if (isBlank(v)) return {};
    std::string s = v.toString();
    const size_t b = s.find_first_not_of(" \t");
    return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

Ref<Recordset> emptyKeyed() {
    return emptyList({field("ID", FieldType::Guid), field("Code", FieldType::Text),
                      field("Name", FieldType::Text)});
}

// Binds `params` as ?1, ?2 and so on, then steps once before building any fields, so that a column
// with no declared type can take its type from the first row's value. Each column is typed by the
// first rule that applies. The first rule is a matching entry in `fields`: the match ignores case,
// and the statement's spelling of the name is kept. The second is the column's declared type,
// parsed. The third is the first value.
Ref<Recordset> readRecordset(Database& db, std::string_view sql, std::span<const Variant> params,
                             std::span<const FieldDef> fields) {
    auto st = db.prepare(sql);
    for (size_t i = 0; i < params.size(); ++i)
        st->bind(static_cast<int>(i + 1), params[i]);

    const int n = st->columnCount();
    std::vector<ColumnType> types(static_cast<size_t>(n));
    std::vector<bool> typed(static_cast<size_t>(n), false);
    auto rs = makeRef<Recordset>();
    bool hasRow = st->step();
    for (int c = 0; c < n; ++c) {
        std::string name = st->columnName(c);
        auto given = std::find_if(fields.begin(), fields.end(),
                                  [&](const FieldDef& f) { return sameName(f.name, name); });
        if (given != fields.end()) {
            FieldDef f = *given;
            f.name = name;
            types[c].field = f.type;
            types[c].size = f.definedSize;
            types[c].precision = f.precision;
            types[c].scale = f.scale;
            typed[c] = true;
            rs->appendField(std::move(f));
            continue;
        }
        if (auto t = ColumnType::parse(st->columnDeclType(c))) {
            types[c] = *t;
            typed[c] = true;
            rs->appendField(t->fieldDef(std::move(name)));
            continue;
        }
        FieldDef f = fieldFromValue(std::move(name), hasRow ? st->value(c) : Variant());
        types[c].field = f.type;
        rs->appendField(std::move(f));
    }
    rs->open();
    while (hasRow) {
        rs->addNew();
        for (int c = 0; c < n; ++c) {
            // Null columns are skipped because a new row already starts as Nulls.
            if (st->isNull(c)) continue;  // a new row starts as Nulls
            // Typed columns are converted through their ColumnType. Untyped ones keep the value as
            // it is stored.
            rs->setValue(static_cast<size_t>(c), typed[c] ? st->value(c, types[c]) : st->value(c));
        }
        rs->update();
        hasRow = st->step();
    }
    rs->updateBatch();
    // The cursor is left on the first row only when there is one.
    if (rs->recordCount() > 0) rs->moveFirst();
    return rs;
}

// Reads the whole list with no parameters. ORDER BY is appended only when the list names an order.
Ref<Recordset> readList(Database& db, const ListDef& list) {
    std::string sql = list.select;
    if (!list.orderBy.empty()) sql += " ORDER BY " + list.orderBy;
    return readRecordset(db, sql);
}

// Appends its own WHERE, so list.select must not have one. The key is bound as text to ?1 and
// compared with keyExpr.
Ref<Recordset> readListRow(Database& db, const ListDef& list, const std::string& key) {
    Variant params[] = {Variant(key)};
    return readRecordset(db, list.select + " WHERE " + list.keyExpr + " = ?1", params);
}

// When the request names a screen in NeedList, the row of `key` is answered under ListResult, read
// as that list reads it. An empty or unknown screen answers nothing.
void answerListResult(OperationContext& ctx, const std::string& key) {
    std::string screen = ctx.text("NeedList");
    if (screen.empty()) return;
    if (const ListDef* list = findList(screen))
        ctx.response.writeProperty("ListResult", Variant(readListRow(ctx.db, *list, key)));
}

// --- Writing ----------------------------------------------------------------

namespace {

// The TableColumn pointers in this plan point into `columns`. They stay valid when the plan is
// returned by value, because moving a vector keeps its buffer, but they would dangle if `columns`
// were changed.
struct WritePlan {
    std::vector<TableColumn> columns;
    // Recordset field -> table column, for the columns the rows carry.
    std::vector<std::pair<int, const TableColumn*>> mapped;
    // Columns whose value comes from the spec rather than the rows. The same value is used for
    // every row.
    std::vector<std::pair<const TableColumn*, Variant>> fixed;
    // Columns that spec.derive computes for each row, in this order.
    std::vector<const TableColumn*> derived;
    const TableColumn* key = nullptr;
    const TableColumn* ld = nullptr;
    // -1 when the recordset has no such field. With no key field, deletes are skipped and an
    // insert generates its key.
    int keyField = -1;
    int rowIdField = -1;
    int ldField = -1;
    bool audit = false;
};

const TableColumn* findColumn(const std::vector<TableColumn>& cols, std::string_view name) {
    for (const auto& c : cols) {
        if (sameName(c.name, name)) return &c;
    }
    return nullptr;
}

// Raises when the table, the key or a fixed or derived column is unknown. The write is audited
// only when the spec asks for it and the table has an LD column.
WritePlan planWrite(Database& db, Recordset& rs, const TableWrite& spec) {
    WritePlan p;
    p.columns = db.columns(spec.table);
    if (p.columns.empty()) raise(errc::InvalidProcedureCall, "No table " + spec.table, "Database");
    p.key = findColumn(p.columns, spec.key);
    if (!p.key) raise(errc::InvalidProcedureCall, "No key " + spec.key, "Database");
    p.keyField = rs.fieldIndex(spec.key);
    // Identifies the row in refusals; it falls back to the key field.
    p.rowIdField = rs.fieldIndex(spec.rowIdField.empty() ? spec.key : spec.rowIdField);
    p.audit = spec.audit && findColumn(p.columns, "LD");
    p.ld = p.audit ? findColumn(p.columns, "LD") : nullptr;
    // Looked up whether or not the write is audited, because the last-change check of updates and
    // of touchRow relies on it.
    p.ldField = rs.fieldIndex("LD");
    for (const auto& [name, value] : spec.fixed) {
        const TableColumn* c = findColumn(p.columns, name);
        if (!c) raise(errc::InvalidProcedureCall, "No column " + name, "Database");
        p.fixed.emplace_back(c, value);
    }
    for (const std::string& name : spec.derived) {
        const TableColumn* c = findColumn(p.columns, name);
        if (!c) raise(errc::InvalidProcedureCall, "No column " + name, "Database");
        p.derived.push_back(c);
    }
    if (!spec.derived.empty() && !spec.derive)
        raise(errc::InvalidProcedureCall, "Derived columns without a rule", "Database");
    for (size_t f = 0; f < rs.fieldCount(); ++f) {
        const std::string& name = rs.fieldDef(f).name;
        std::string column = name;
        bool shadowed = false;
        // columnOf maps a field name to a stored column. Suppose it maps "PartnerName" to "Name"
        // and the recordset holds both fields. Then the "Name" field is shadowed and skipped, and
        // PartnerName's value goes to Name.
        for (const auto& [field, col] : spec.columnOf) {
            if (sameName(field, name)) column = col;
            // The stored name beside the field that maps to it: the field wins.
            if (sameName(col, name) && !sameName(field, name) && rs.fieldIndex(field) >= 0)
                shadowed = true;
        }
        if (shadowed) continue;
        const TableColumn* c = findColumn(p.columns, column);
        // Skipped: fields with no column, the key (which is bound separately), and audit columns
        // when the write is audited.
        if (!c || c == p.key || (p.audit && isAuditColumn(c->name))) continue;
        auto isNamed = [&](const std::string& n) { return sameName(n, c->name); };
        if (std::any_of(spec.readOnly.begin(), spec.readOnly.end(), isNamed)) continue;
        // A column that is already fixed, derived or mapped is not mapped again. The first field
        // that reaches a column wins.
        if (std::any_of(p.fixed.begin(), p.fixed.end(),
                        [&](const auto& fx) { return fx.first == c; }) ||
            std::find(p.derived.begin(), p.derived.end(), c) != p.derived.end() ||
            std::any_of(p.mapped.begin(), p.mapped.end(),
                        [&](const auto& m) { return m.second == c; }))
            continue;
        p.mapped.emplace_back(static_cast<int>(f), c);
    }
    return p;
}

// The placeholder of a value for `c`: an empty value of a NOT NULL column
// with a declared default takes the default (schema text, never a request's).
std::string placeholder(const TableColumn& c, int index) {
    // For example, a NOT NULL column Qty with default 0 at index 3 gives "COALESCE(?3, 0)", so a
    // Null value stores 0.
    const std::string mark = "?" + std::to_string(index);
    if (!c.notNull || c.defaultValue.empty()) return mark;
    return "COALESCE(" + mark + ", " + c.defaultValue + ")";
}

// The scope condition with its placeholder numbered `index`; empty without a
// scope.
std::string scopeCondition(const TableWrite& spec, int index) {
    // Every "{}" in the scope becomes the same placeholder, so all of them share one bound value.
    // For example, "CompanyID = {}" at index 2 gives " AND (CompanyID = ?2)". The search goes on
    // from `at`, and the mark put in never contains "{}".
    if (spec.scope.empty()) return {};
    std::string out = spec.scope;
    const std::string mark = "?" + std::to_string(index);
    for (size_t at = out.find("{}"); at != std::string::npos; at = out.find("{}", at))
        out.replace(at, 2, mark);
    return " AND (" + out + ")";
}

// The derived values of the current row, checked against the declared columns.
std::vector<Variant> derivedValues(const TableWrite& spec, const WritePlan& p, Recordset& rs) {
    if (p.derived.empty()) return {};
    // derive is called once for each written row. It must give exactly one value per derived
    // column, or the write is stopped.
    std::vector<Variant> values = spec.derive(rs);
    if (values.size() != p.derived.size())
        raise(errc::InvalidProcedureCall, "Derived values do not match their columns", "Database");
    return values;
}

// Runs a write statement, turning constraint failures into refusals.
void runWrite(OperationContext& ctx, Statement& st, const TableWrite& spec,
              const std::vector<std::pair<std::string, Variant>>& values, const Variant& rowId) {
    try {
        // Only unique-constraint and foreign-key failures become refusals. Any other DbError goes
        // on unchanged.
        st.step();
    } catch (const DbError& e) {
        if (e.failure() == DbFailure::Unique) throw uniqueRefusal(e, spec.table, rowId);
        if (e.failure() == DbFailure::ForeignKey)
            throw brokenLinkRefusal(ctx.db, e, spec.table, values, rowId);
        throw;
    }
}

Refusal concurrentChange(const TableWrite& spec, const Variant& rowId) {
    Refusal r(bllerr::ConcurrentChange);
    r.with("BllTable", spec.table)
        .with("BllSqlError", std::string("The row was changed or deleted by another user"));
    if (!isBlankKey(rowId)) r.with("BllRowID", rowId);
    return r;
}

// A new last-change time that differs from the one read, however close the
// two writes are.
Date nextLastChange(Date now, const Variant& readLd) {
    // When the clock has not passed the LD that was read, the new LD is one millisecond past it,
    // counting days as the Date does. For example, a read LD of 45000.5 and a now of 45000.5 give
    // 45000.5 + 1/86400000. That way LD always changes, and another writer holding the old LD
    // matches no row. A read value that is not a Date, such as Null, just gives now.
    constexpr double kMillisecond = 1.0 / 86400000.0;
    if (readLd.type() == VarType::Date && now.oa <= readLd.rawDouble())
        return Date{readLd.rawDouble() + kMillisecond};
    return now;
}

}  // namespace

// Visits only pending rows, handling deletes, then updates, then inserts. Each kind has one
// statement that is reset for every row. Because deletes run first, a value freed by a deleted row
// can be taken by an updated or new row in the same write without a unique failure.
WriteResult writeRows(OperationContext& ctx, Recordset& rs, const TableWrite& spec) {
    WriteResult result;
    WritePlan p = planWrite(ctx.db, rs, spec);
    const ColumnType guidType = ColumnType::parse("GUID").value();
    const ColumnType stampType = ColumnType::parse("DATETIME").value();

    rs.setFilter(FilterGroup::Pending);
    auto forEach = [&](RowStatus wanted, auto&& fn) {
        // An empty recordset is left alone rather than moved to its first row.
        if (rs.recordCount() == 0) return;
        for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
            if (rs.status() == wanted) fn();
        }
    };

    // Deleted rows.
    if (p.keyField >= 0 && spec.deletes) {
        auto del = ctx.db.prepare("DELETE FROM " + ctx.db.quote(spec.table) + " WHERE " +
                                  ctx.db.quote(p.key->name) + " = ?1" + scopeCondition(spec, 2));
        forEach(RowStatus::Deleted, [&] {
            // A deleted row is found by the key it was read with.
            Variant key = rowValue(rs, p.keyField, true);
            Variant rowId = rowValue(rs, p.rowIdField, true);
            del->reset();
            del->bind(1, key, p.key->type);
            if (!spec.scope.empty()) del->bind(2, spec.scopeValue);
            try {
                del->step();
            } catch (const DbError& e) {
                if (e.failure() == DbFailure::ForeignKey)
                    throw existingLinksRefusal(ctx.db, e, spec.table, key.toString());
                throw;
            }
            // When no row was deleted, the row was already gone or lies outside the scope, and
            // either is reported as a concurrent change.
            if (ctx.db.changes() == 0) throw concurrentChange(spec, rowId);
            result.changed = true;
        });
    }

    // Modified rows.
    if (spec.updates) {
        // The SET list is built once, as mapped, fixed, derived, then LU and LD, and the binding
        // below must follow the same order. For example, two mapped columns with audit give "a =
        // ?1, b = ?2, LU = ?3, LD = ?4 WHERE ID = ?5 AND LD IS ?6", with the scope at ?7.
        std::string sql = "UPDATE " + ctx.db.quote(spec.table) + " SET ";
        int n = 0;
        auto set = [&](const TableColumn* c, const std::string& col) {
            if (n) sql += ", ";
            ++n;
            // LU and LD are passed without a column, so they get a bare placeholder with no
            // COALESCE.
            sql += ctx.db.quote(col) + " = " + (c ? placeholder(*c, n) : "?" + std::to_string(n));
        };
        for (auto& m : p.mapped)
            set(m.second, m.second->name);
        for (auto& fx : p.fixed)
            set(fx.first, fx.first->name);
        for (const TableColumn* c : p.derived)
            set(c, c->name);
        if (p.audit) {
            set(nullptr, "LU");
            set(nullptr, "LD");
        }
        sql += " WHERE " + ctx.db.quote(p.key->name) + " = ?" + std::to_string(n + 1);
        const bool checkLd = spec.checkLastChange && p.ld && p.ldField >= 0;
        // IS rather than =, so an LD that was read as Null still matches a stored Null.
        if (checkLd) sql += " AND " + ctx.db.quote(p.ld->name) + " IS ?" + std::to_string(n + 2);
        const int scopeIndex = n + (checkLd ? 3 : 2);
        sql += scopeCondition(spec, scopeIndex);
        std::unique_ptr<Statement> upd;
        forEach(RowStatus::Modified, [&] {
            // Prepared on the first modified row only, so a write with no modified rows prepares
            // nothing.
            if (!upd) upd = ctx.db.prepare(sql);
            upd->reset();
            std::vector<std::pair<std::string, Variant>> values;
            int i = 0;
            for (auto& [field, col] : p.mapped) {
                Variant v = rs.value(static_cast<size_t>(field));
                upd->bind(++i, v, col->type);
                values.emplace_back(col->name, std::move(v));
            }
            for (auto& [col, v] : p.fixed) {
                upd->bind(++i, v, col->type);
                values.emplace_back(col->name, v);
            }
            std::vector<Variant> derivedNow = derivedValues(spec, p, rs);
            for (size_t d = 0; d < p.derived.size(); ++d) {
                upd->bind(++i, derivedNow[d], p.derived[d]->type);
                values.emplace_back(p.derived[d]->name, derivedNow[d]);
            }
            // The LD as it was read, not as it was edited, is both compared and used to step the
            // new LD forward.
            Variant readLd =
                p.ldField >= 0 ? rs.originalValue(static_cast<size_t>(p.ldField)) : Variant::null();
            if (p.audit) {
                upd->bind(++i, Variant(ctx.userId), guidType);
                upd->bind(++i, Variant(nextLastChange(ctx.now, readLd)), stampType);
            }
            Variant key = p.keyField >= 0 ? rs.value(static_cast<size_t>(p.keyField)) : Variant();
            upd->bind(++i, key, p.key->type);
            if (checkLd) upd->bind(++i, readLd, stampType);
            // Bound at its own index, which follows the key and the optional LD check.
            if (!spec.scope.empty()) upd->bind(scopeIndex, spec.scopeValue);
            Variant rowId = rowValue(rs, p.rowIdField, false);
            runWrite(ctx, *upd, spec, values, rowId);
            if (ctx.db.changes() == 0) throw concurrentChange(spec, rowId);
            // The keys of updated and new rows are returned. The keys of deleted rows are not.
            result.keys.push_back(key.toString());
            result.changed = true;
        });
    }

    // New rows.
    if (spec.inserts) {
        std::string cols, marks;
        int n = 0;
        auto add = [&](const TableColumn* c, const std::string& col) {
            if (n) {
                cols += ", ";
                marks += ", ";
            }
            ++n;
            cols += ctx.db.quote(col);
            marks += c ? placeholder(*c, n) : "?" + std::to_string(n);
        };
        // The key always comes first, as ?1, followed by mapped, fixed and derived columns, then
        // CU, CD, LU and LD.
        add(nullptr, p.key->name);
        for (auto& m : p.mapped)
            add(m.second, m.second->name);
        for (auto& fx : p.fixed)
            add(fx.first, fx.first->name);
        for (const TableColumn* c : p.derived)
            add(c, c->name);
        if (p.audit) {
            for (const char* col : {"CU", "CD", "LU", "LD"})
                add(nullptr, col);
        }
        std::string sql =
            "INSERT INTO " + ctx.db.quote(spec.table) + " (" + cols + ") VALUES (" + marks + ")";
        std::unique_ptr<Statement> ins;
        forEach(RowStatus::New, [&] {
            if (!ins) ins = ctx.db.prepare(sql);
            ins->reset();
            Variant key = p.keyField >= 0 ? rs.value(static_cast<size_t>(p.keyField)) : Variant();
            // A blank key gets a new GUID string. That generated key is what gets written,
            // reported and returned.
            if (isBlankKey(key)) key = Variant(newGuidString());
            std::vector<std::pair<std::string, Variant>> values;
            int i = 0;
            ins->bind(++i, key, p.key->type);
            for (auto& [field, col] : p.mapped) {
                Variant v = rs.value(static_cast<size_t>(field));
                ins->bind(++i, v, col->type);
                values.emplace_back(col->name, std::move(v));
            }
            for (auto& [col, v] : p.fixed) {
                ins->bind(++i, v, col->type);
                values.emplace_back(col->name, v);
            }
            std::vector<Variant> derivedNow = derivedValues(spec, p, rs);
            for (size_t d = 0; d < p.derived.size(); ++d) {
                ins->bind(++i, derivedNow[d], p.derived[d]->type);
                values.emplace_back(p.derived[d]->name, derivedNow[d]);
            }
            if (p.audit) {
                // Binds the user and now twice, first for CU and CD, then for LU and LD. A new
                // row's creator and last change are the same, and LD needs no step forward because
                // there is no earlier one.
                for (int k = 0; k < 2; ++k) {
                    ins->bind(++i, Variant(ctx.userId), guidType);
                    ins->bind(++i, Variant(ctx.now), stampType);
                }
            }
            // When the row id is the key field, the possibly generated key is reported rather than
            // the blank field.
            Variant rowId = p.rowIdField == p.keyField ? key : rowValue(rs, p.rowIdField, false);
            runWrite(ctx, *ins, spec, values, rowId);
            result.keys.push_back(key.toString());
            result.changed = true;
        });
    }
    rs.clearFilter();
    return result;
}

// Writes only LU and LD of the first row of `head`, under the same last-change check as updates.
// It returns quietly when the key field is missing or there are no rows. When no row changed, it
// throws ConcurrentChange.
void touchRow(OperationContext& ctx, Recordset& head, const TableWrite& spec) {
    int keyField = head.fieldIndex(spec.key);
    int ldField = head.fieldIndex("LD");
    if (keyField < 0 || head.recordCount() == 0) return;
    head.moveFirst();
    Variant key = head.value(static_cast<size_t>(keyField));
    Variant readLd =
        ldField >= 0 ? head.originalValue(static_cast<size_t>(ldField)) : Variant::null();
    std::string sql = "UPDATE " + ctx.db.quote(spec.table) + " SET LU = ?1, LD = ?2 WHERE " +
                      ctx.db.quote(spec.key) + " = ?3";
    if (spec.checkLastChange && ldField >= 0) sql += " AND LD IS ?4";
    auto st = ctx.db.prepare(sql);
    const ColumnType stampType = ColumnType::parse("DATETIME").value();
    st->bind(1, Variant(ctx.userId));
    st->bind(2, Variant(nextLastChange(ctx.now, readLd)), stampType);
    st->bind(3, key);
    if (spec.checkLastChange && ldField >= 0) st->bind(4, readLd, stampType);
    st->step();
    if (ctx.db.changes() == 0) throw concurrentChange(spec, key);
}

// Splits keys on '\x01' and drops empty pieces. For example, "a\x01\x01b\x01" gives {"a", "b"}.
std::vector<std::string> splitKeys(std::string_view keys) {
    std::vector<std::string> out;
    while (!keys.empty()) {
        size_t sep = keys.find('\x01');
        std::string_view k = keys.substr(0, sep);
        if (!k.empty()) out.emplace_back(k);
        if (sep == std::string_view::npos) break;
        keys.remove_prefix(sep + 1);
    }
    return out;
}

// Deletes each key listed in the request property named like the key field, binding each key as
// text. A key that matches no row is passed over, since changes() is not checked. A row that is
// still referred to stops the loop with a refusal naming the referring table.
void deleteByKeys(OperationContext& ctx, const std::string& table, const std::string& keyField) {
    auto st = ctx.db.prepare("DELETE FROM " + ctx.db.quote(table) + " WHERE " +
                             ctx.db.quote(keyField) + " = ?1");
    for (const std::string& key : splitKeys(ctx.text(keyField))) {
        st->reset();
        st->bindText(1, key);
        try {
            st->step();
        } catch (const DbError& e) {
            if (e.failure() == DbFailure::ForeignKey)
                throw existingLinksRefusal(ctx.db, e, table, key);
            throw;
        }
    }
}

}  // namespace pelta::bll

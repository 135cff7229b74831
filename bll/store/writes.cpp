// Writing recordsets back into tables by row status, and deletes by key;
// constraint failures of the database become refusals.
#include "bll/store/writes.h"

#include <algorithm>

#include "bll/store/reads.h"
#include "platform/automation/guid.h"

namespace pelta::bll {

namespace {

// The four stamp columns; when the plan audits, planWrite keeps them out of the mapped fields so
// only writeRows' own stamps reach them.
bool isAuditColumn(std::string_view name) noexcept {
    return sameName(name, "CU") || sameName(name, "CD") || sameName(name, "LU") ||
           sameName(name, "LD");
}

// Empty, null and the empty string all count as no key: a new row with such a key gets a generated
// one, and no refusal names such a row.
bool isBlankKey(const Variant& v) {
    return v.isEmpty() || v.isNull() || (v.isString() && v.str().empty());
}

// A field index below zero means the recordset lacks the field, which reads as null; deleted rows
// read the value they were read with rather than the current one.
Variant rowValue(Recordset& rs, int field, bool deleted) {
    if (field < 0) return Variant::null();
    return deleted ? rs.originalValue(static_cast<size_t>(field))
                   : rs.value(static_cast<size_t>(field));
}

// A refusal for a unique constraint: 10 for the code, 11 for the name, 20
// for any other set of columns.
Refusal uniqueRefusal(const DbError& e, const std::string& table, const Variant& rowId) {
    const auto& cols = e.columns();
    // One offending column picks the code: {"Code"} gives DuplicateCode, {"Name"} gives
    // DuplicateName, while {"Code", "Name"} has two columns and stays DuplicateValues.
    int32_t code = bllerr::DuplicateValues;
    if (cols.size() == 1 && sameName(cols[0], "Code")) code = bllerr::DuplicateCode;
    if (cols.size() == 1 && sameName(cols[0], "Name")) code = bllerr::DuplicateName;
    Refusal r(code);
    std::string columns;
    // Joins the columns with ", ": {"A", "B"} becomes "A, B".
    for (const auto& c : cols)
        columns += (columns.empty() ? "" : ", ") + c;
    // The table the database names wins; the written table is only the fallback.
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
    // The outgoing references of the written table are checked one by one against the values this
    // row wrote; the first value with no referred row names the table and column, and if none is
    // found the refusal carries only the error text and row.
    Refusal r(bllerr::ExistingLinks);
    for (const ForeignKey& fk : db.foreignKeysOf(table)) {
        auto it = std::find_if(values.begin(), values.end(),
                               [&](const auto& p) { return sameName(p.first, fk.column); });
        // A reference column this row did not write, or wrote blank, cannot be the broken one.
        if (it == values.end() || isBlankKey(it->second)) continue;
        auto st = db.prepare("SELECT 1 FROM " + db.quote(fk.refTable) + " WHERE " +
                             db.quote(fk.refColumn) + " = ?1");
        // Non-text values are bound as their text, so a number 7 is looked up as "7".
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
    Refusal r(bllerr::ExistingLinks);
    // Incoming references are probed in turn until one still has a referring row; cascading ones
    // are passed over, since the delete takes their rows along instead of being blocked by them.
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
    // Unlike the other refusals the row id is always set, here to the key text.
    r.with("BllSqlError", std::string(e.description())).with("BllRowID", key);
    return r;
}

// The per-call decision of which table columns each write sets. `columns` owns the TableColumn
// objects that every pointer below points into, so it must not change while they are used. Field
// indexes are -1 when the recordset lacks the field.
struct WritePlan {
    std::vector<TableColumn> columns;
    // Recordset field -> table column, for the columns the rows carry.
    std::vector<std::pair<int, const TableColumn*>> mapped;
    // Columns set to the same spec value for every row, in spec order.
    std::vector<std::pair<const TableColumn*, Variant>> fixed;
    // In the order of spec.derived, which is the order `derive` answers its values in.
    std::vector<const TableColumn*> derived;
    const TableColumn* key = nullptr;
    const TableColumn* ld = nullptr;
    int keyField = -1;
    int rowIdField = -1;
    int ldField = -1;
    // True only when the spec asks for audit and the table has an LD column.
    bool audit = false;
};

// Returns the first column matched by sameName, as a pointer into `cols`, or null.
const TableColumn* findColumn(const std::vector<TableColumn>& cols, std::string_view name) {
    for (const auto& c : cols) {
        if (sameName(c.name, name)) return &c;
    }
    return nullptr;
}

// Raises InvalidProcedureCall for an unknown table, key, fixed or derived column, or for derived
// columns without a rule, before any row is written.
WritePlan planWrite(Database& db, Recordset& rs, const TableWrite& spec) {
    WritePlan p;
    p.columns = db.columns(spec.table);
    if (p.columns.empty()) raise(errc::InvalidProcedureCall, "No table " + spec.table, "Database");
    p.key = findColumn(p.columns, spec.key);
    if (!p.key) raise(errc::InvalidProcedureCall, "No key " + spec.key, "Database");
    p.keyField = rs.fieldIndex(spec.key);
    p.rowIdField = rs.fieldIndex(spec.rowIdField.empty() ? spec.key : spec.rowIdField);
    // The audit stamps depend only on LD being present; CU, CD and LU are assumed beside it.
    p.audit = spec.audit && findColumn(p.columns, "LD");
    p.ld = p.audit ? findColumn(p.columns, "LD") : nullptr;
    // Looked up apart from audit; the last-change check also needs `ld`, which is only set when
    // auditing.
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
    // Each recordset field becomes at most one mapped column. Skipped in turn: shadowed fields,
    // fields with no table column, the key, audit columns, read-only columns, and columns already
    // fixed, derived or mapped.
    for (size_t f = 0; f < rs.fieldCount(); ++f) {
        const std::string& name = rs.fieldDef(f).name;
        std::string column = name;
        bool shadowed = false;
        for (const auto& [field, col] : spec.columnOf) {
            // With {"ItemCode", "Code"} in columnOf, field ItemCode writes column Code, and a
            // field Code in the same recordset is shadowed and not written.
            if (sameName(field, name)) column = col;
            // The stored name beside the field that maps to it: the field wins.
            if (sameName(col, name) && !sameName(field, name) && rs.fieldIndex(field) >= 0)
                shadowed = true;
        }
        if (shadowed) continue;
        const TableColumn* c = findColumn(p.columns, column);
        // The key is never a mapped column: updates use it in WHERE and inserts bind it first on
        // their own.
        if (!c || c == p.key || (p.audit && isAuditColumn(c->name))) continue;
        auto isNamed = [&](const std::string& n) { return sameName(n, c->name); };
        if (std::any_of(spec.readOnly.begin(), spec.readOnly.end(), isNamed)) continue;
        // Fixed and derived values win over a field of the same column, and of two fields that
        // reach one column only the first is mapped.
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
    const std::string mark = "?" + std::to_string(index);
    // A nullable column or one without a default gets the plain mark, e.g. "?3"; a NOT NULL column
    // with default 0 gets "COALESCE(?3, 0)", so binding null stores 0.
    if (!c.notNull || c.defaultValue.empty()) return mark;
    return "COALESCE(" + mark + ", " + c.defaultValue + ")";
}

// The scope condition with its placeholder numbered `index`; empty without a
// scope.
std::string scopeCondition(const TableWrite& spec, int index) {
    if (spec.scope.empty()) return {};
    std::string out = spec.scope;
    const std::string mark = "?" + std::to_string(index);
    // Every "{}" gets the same numbered mark, so one bind serves them all: "Itm_ID = {}" at index
    // 2 becomes " AND (Itm_ID = ?2)".
    for (size_t at = out.find("{}"); at != std::string::npos; at = out.find("{}", at))
        out.replace(at, 2, mark);
    return " AND (" + out + ")";
}

// The derived values of the current row, checked against the declared columns.
std::vector<Variant> derivedValues(const TableWrite& spec, const WritePlan& p, Recordset& rs) {
    if (p.derived.empty()) return {};
    // `derive` runs once per written row, with the recordset positioned on that row.
    std::vector<Variant> values = spec.derive(rs);
    if (values.size() != p.derived.size())
        raise(errc::InvalidProcedureCall, "Derived values do not match their columns", "Database");
    return values;
}

// Runs a write statement, turning constraint failures into refusals.
void runWrite(WriteContext& ctx, Statement& st, const TableWrite& spec,
              const std::vector<std::pair<std::string, Variant>>& values, const Variant& rowId) {
    // Only unique and foreign key failures become refusals; any other database error passes up
    // unchanged. `values` lets a broken reference be traced to the column that wrote it.
    try {
        st.step();
    } catch (const DbError& e) {
        if (e.failure() == DbFailure::Unique) throw uniqueRefusal(e, spec.table, rowId);
        if (e.failure() == DbFailure::ForeignKey)
            throw brokenLinkRefusal(ctx.db, e, spec.table, values, rowId);
        throw;
    }
}

// Used when a statement touched no row: the row is gone, its LD no longer matches, or it lies
// outside the scope.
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
    // Date.oa counts days, so one millisecond is 1/86400000 of a day. If now is not past the LD
    // read, the result is that LD plus one millisecond; otherwise it is now.
    constexpr double kMillisecond = 1.0 / 86400000.0;
    if (readLd.type() == VarType::Date && now.oa <= readLd.rawDouble())
        return Date{readLd.rawDouble() + kMillisecond};
    return now;
}

}  // namespace

WriteResult writeRows(WriteContext& ctx, Recordset& rs, const TableWrite& spec) {
    WriteResult result;
    // The plan raises before the recordset's filter is touched or any statement runs.
    WritePlan p = planWrite(ctx.db, rs, spec);
    // The column types the audit user and stamps are bound as.
    const ColumnType guidType = ColumnType::parse("GUID").value();
    const ColumnType stampType = ColumnType::parse("DATETIME").value();

    // Every phase below walks only pending rows; the filter is cleared after the last phase.
    rs.setFilter(FilterGroup::Pending);
    // Each phase walks all pending rows and acts only on those of its status; the count check
    // keeps moveFirst off an empty set.
    auto forEach = [&](RowStatus wanted, auto&& fn) {
        if (rs.recordCount() == 0) return;
        for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
            if (rs.status() == wanted) fn();
        }
    };

    // Deleted rows.
    if (p.keyField >= 0 && spec.deletes) {
        // Prepared once and reset for each row; the scope, if any, takes placeholder 2.
        auto del = ctx.db.prepare("DELETE FROM " + ctx.db.quote(spec.table) + " WHERE " +
                                  ctx.db.quote(p.key->name) + " = ?1" + scopeCondition(spec, 2));
        forEach(RowStatus::Deleted, [&] {
            Variant key = rowValue(rs, p.keyField, true);
            Variant rowId = rowValue(rs, p.rowIdField, true);
            del->reset();
            del->bind(1, key, p.key->type);
            if (!spec.scope.empty()) del->bind(2, spec.scopeValue);
            try {
                del->step();
            } catch (const DbError& e) {
                // A foreign key failure on delete means other rows still refer to this one, which
                // differs from a write's broken reference.
                if (e.failure() == DbFailure::ForeignKey)
                    throw existingLinksRefusal(ctx.db, e, spec.table, key.toString());
                throw;
            }
            // Nothing deleted means the row was already gone or lay outside the scope.
            if (ctx.db.changes() == 0) throw concurrentChange(spec, rowId);
            result.changed = true;
        });
    }

    // Modified rows.
    if (spec.updates) {
        std::string sql = "UPDATE " + ctx.db.quote(spec.table) + " SET ";
        int n = 0;
        // n numbers each assignment, and its mark takes the same number. With two mapped columns
        // and audit: "A = ?1, B = ?2, LU = ?3, LD = ?4 WHERE ID = ?5 AND LD IS ?6 AND (scope ?7)".
        auto set = [&](const TableColumn* c, const std::string& col) {
            if (n) sql += ", ";
            ++n;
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
        // The check needs the spec flag, an audited LD column and an LD field holding the value
        // read.
        const bool checkLd = spec.checkLastChange && p.ld && p.ldField >= 0;
        // IS, unlike =, also matches a row read with a null LD when the stored LD is still null.
        if (checkLd) sql += " AND " + ctx.db.quote(p.ld->name) + " IS ?" + std::to_string(n + 2);
        // n + 2 without the LD check, n + 3 with it.
        const int scopeIndex = n + (checkLd ? 3 : 2);
        sql += scopeCondition(spec, scopeIndex);
        std::unique_ptr<Statement> upd;
        forEach(RowStatus::Modified, [&] {
            // Prepared on the first modified row, so nothing is prepared when no row was modified.
            if (!upd) upd = ctx.db.prepare(sql);
            upd->reset();
            std::vector<std::pair<std::string, Variant>> values;
            int i = 0;
            // Binds follow the SET order exactly: mapped, fixed, derived, LU, LD, then the key and
            // the LD check.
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
            // The LD the row was read with, not any edited value, is both the value compared and
            // the base of the new stamp.
            Variant readLd =
                p.ldField >= 0 ? rs.originalValue(static_cast<size_t>(p.ldField)) : Variant::null();
            if (p.audit) {
                upd->bind(++i, Variant(ctx.userId), guidType);
                // A new LD that always differs from the one read, so another writer still holding
                // the old LD no longer matches.
                upd->bind(++i, Variant(nextLastChange(ctx.now, readLd)), stampType);
            }
            Variant key = p.keyField >= 0 ? rs.value(static_cast<size_t>(p.keyField)) : Variant();
            upd->bind(++i, key, p.key->type);
            if (checkLd) upd->bind(++i, readLd, stampType);
            // The scope mark was numbered when the SQL was built, so it is bound by that index
            // rather than by the running count.
            if (!spec.scope.empty()) upd->bind(scopeIndex, spec.scopeValue);
            Variant rowId = rowValue(rs, p.rowIdField, false);
            runWrite(ctx, *upd, spec, values, rowId);
            // Nothing updated: the row was deleted, its LD changed since it was read, or it lies
            // outside the scope.
            if (ctx.db.changes() == 0) throw concurrentChange(spec, rowId);
            // Keys are reported in the order written: updated rows before new ones.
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
        // The key goes first with a plain mark, without a default.
        add(nullptr, p.key->name);
        for (auto& m : p.mapped)
            add(m.second, m.second->name);
        for (auto& fx : p.fixed)
            add(fx.first, fx.first->name);
        for (const TableColumn* c : p.derived)
            add(c, c->name);
        if (p.audit) {
            // The binding loop below writes user then time twice, matching CU, CD and then LU, LD.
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
            // The generated key goes into the INSERT and result.keys but is not written back to
            // the recordset.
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
                for (int k = 0; k < 2; ++k) {
                    ins->bind(++i, Variant(ctx.userId), guidType);
                    // A new row has no earlier LD to differ from, so the time is now itself.
                    ins->bind(++i, Variant(ctx.now), stampType);
                }
            }
            // When the row id and key are the same field, or both are missing, the possibly
            // generated key names the row.
            Variant rowId = p.rowIdField == p.keyField ? key : rowValue(rs, p.rowIdField, false);
            runWrite(ctx, *ins, spec, values, rowId);
            result.keys.push_back(key.toString());
            result.changed = true;
        });
    }
    rs.clearFilter();
    return result;
}

// Stamps only the first row of `head`, and returns without writing when it has no key field or no
// rows. Neither the scope nor the audit flag is consulted.
void touchRow(WriteContext& ctx, Recordset& head, const TableWrite& spec) {
    int keyField = head.fieldIndex(spec.key);
    int ldField = head.fieldIndex("LD");
    if (keyField < 0 || head.recordCount() == 0) return;
    head.moveFirst();
    Variant key = head.value(static_cast<size_t>(keyField));
    Variant readLd =
        ldField >= 0 ? head.originalValue(static_cast<size_t>(ldField)) : Variant::null();
    std::string sql = "UPDATE " + ctx.db.quote(spec.table) + " SET LU = ?1, LD = ?2 WHERE " +
                      ctx.db.quote(spec.key) + " = ?3";
    // The last-change check applies only with the flag set and an LD field read.
    if (spec.checkLastChange && ldField >= 0) sql += " AND LD IS ?4";
    auto st = ctx.db.prepare(sql);
    const ColumnType stampType = ColumnType::parse("DATETIME").value();
    st->bind(1, Variant(ctx.userId));
    st->bind(2, Variant(nextLastChange(ctx.now, readLd)), stampType);
    st->bind(3, key);
    if (spec.checkLastChange && ldField >= 0) st->bind(4, readLd, stampType);
    st->step();
    // No row updated: the head was changed or deleted since it was read.
    if (ctx.db.changes() == 0) throw concurrentChange(spec, key);
}

// Splits on the U+0001 byte and drops empty pieces: "a", U+0001, U+0001, "b", U+0001 gives {"a",
// "b"}; empty text gives no keys.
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

// Keys are bound as text one by one with a single statement. A key with nothing left to delete
// raises nothing, since the change count is not checked.
void deleteRecords(Database& db, const std::string& table, const std::string& keyField,
                   const std::vector<std::string>& keys) {
    auto st =
        db.prepare("DELETE FROM " + db.quote(table) + " WHERE " + db.quote(keyField) + " = ?1");
    for (const std::string& key : keys) {
        st->reset();
        st->bindText(1, key);
        try {
            st->step();
        } catch (const DbError& e) {
            if (e.failure() == DbFailure::ForeignKey) throw existingLinksRefusal(db, e, table, key);
            throw;
        }
    }
}

}  // namespace pelta::bll

// The PostgreSQL engine behind the Database interface: one server database
// shared by the service processes of many workstations.
//
// Values are kept as the SQLite engine keeps them, so that operations and
// recordsets see the same thing from either engine: keys as text, booleans
// as 0/1, dates as OLE Automation numbers, decimals as integers scaled by
// 10^scale. The declared type of every column is kept in sys_columntypes,
// written as tables are created, and read back for result columns.
//
// A result is read whole when a statement is first stepped, so that other
// statements can run while its rows are still being stepped through.
#include <libpq-fe.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <map>
#include <unordered_map>

#include "bll/store/database.h"
#include "bll/store/pg_dialect.h"
#include "bll/store/pg_values.h"

namespace pelta::bll {

namespace {

// Type OIDs of the server's built-in types.
constexpr Oid kBool = 16, kBytea = 17, kInt8 = 20, kInt2 = 21, kInt4 = 23, kText = 25,
              kFloat4 = 700, kFloat8 = 701, kUnknown = 705, kNumeric = 1700;

std::string lower(std::string_view s) {
    std::string l(s);
    for (char& c : l)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return l;
}

DbFailure failureOf(std::string_view state) noexcept {
    if (state == "23505") return DbFailure::Unique;
    if (state == "23503") return DbFailure::ForeignKey;
    if (state == "23502") return DbFailure::NotNull;
    if (state == "23514") return DbFailure::Check;
    if (state == "40001" || state == "40P01" || state == "55P03") return DbFailure::Busy;
    if (state == "25006") return DbFailure::ReadOnly;
    return DbFailure::Other;
}

int64_t parseInt(std::string_view s) noexcept {
    int64_t v = 0;
    std::from_chars(s.data(), s.data() + s.size(), v);
    return v;
}

double parseReal(std::string_view s) noexcept {
    if (s == "t") return 1;
    if (s == "f") return 0;
    double v = 0;
    std::from_chars(s.data(), s.data() + s.size(), v);
    return v;
}

Bytes decodeBytea(std::string_view s) {
    Bytes out;
    if (s.starts_with("\\x")) {
        auto nib = [](char c) -> uint8_t {
            if (c >= '0' && c <= '9') return static_cast<uint8_t>(c - '0');
            if (c >= 'a' && c <= 'f') return static_cast<uint8_t>(c - 'a' + 10);
            return static_cast<uint8_t>(c - 'A' + 10);
        };
        out.reserve((s.size() - 2) / 2);
        for (size_t i = 2; i + 1 < s.size(); i += 2)
            out.push_back(static_cast<uint8_t>(nib(s[i]) << 4 | nib(s[i + 1])));
    } else {
        out.assign(s.begin(), s.end());
    }
    return out;
}

std::string realText(double v) {
    char buf[32];
    auto [p, ec] = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, p);
}

int64_t pow10(int n) noexcept {
    int64_t v = 1;
    while (n-- > 0)
        v *= 10;
    return v;
}

class PgDatabase;

class PgStatement final : public Statement {
public:
    PgStatement(PgDatabase& db, std::string_view sql);
    ~PgStatement() override;

    void bind(int index, const Variant& v) override;
    void bind(int index, const Variant& v, const ColumnType& as) override;
    void bind(std::string_view name, const Variant&) override {
        raise(errc::InvalidProcedureCall, "No parameter " + std::string(name), "Database");
    }
    void bindText(int index, std::string_view s) override { set(index, std::string(s), 0); }
    void bindInt64(int index, int64_t v) override { set(index, std::to_string(v), kInt8); }
    void bindNull(int index) override { setNull(index); }
    int parameterIndex(std::string_view) const override { return 0; }

    bool step() override;
    void reset() override {
        clearResult();
        early_ = false;
        row_ = -1;
    }
    void clearBindings() override {
        rebound();
        for (auto& p : params_)
            p = Param{};
    }

    int columnCount() const override;
    std::string columnName(int column) const override;
    std::string columnDeclType(int column) const override;

    bool isNull(int c) const override { return PQgetisnull(res_, row_, col(c)) != 0; }
    int64_t int64(int c) const override {
        std::string_view t = raw(c);
        c = col(c);
        if (PQftype(res_, c) == kBool) return t == "t" ? 1 : 0;
        if (PQftype(res_, c) == kFloat8 || PQftype(res_, c) == kFloat4 ||
            PQftype(res_, c) == kNumeric)
            return static_cast<int64_t>(parseReal(t));
        return parseInt(t);
    }
    double real(int c) const override { return parseReal(raw(c)); }
    std::string_view text(int c) const override {
        if (PQftype(res_, col(c)) == kBool) return raw(c) == "t" ? "1" : "0";
        return raw(c);
    }
    Variant value(int c, const ColumnType& as) const override;
    Variant value(int c) const override;

private:
    struct Param {
        bool bound = false;
        bool null = true;
        std::string text;
        Oid type = 0;
        int format = 0;  // 1: bytes as they are
    };

    void set(int index, std::string text, Oid type, int format = 0) {
        Param& p = param(index);
        rebound();
        p.bound = true;
        p.null = false;
        p.text = std::move(text);
        p.type = type;
        p.format = format;
    }
    void setNull(int index) {
        Param& p = param(index);
        rebound();
        p = Param{};
        p.bound = true;
    }
    Param& param(int index) {
        if (index < 1 || index > static_cast<int>(params_.size()))
            raise(errc::InvalidProcedureCall, "No parameter " + std::to_string(index), "Database");
        return params_[static_cast<size_t>(index - 1)];
    }
    // The result's column of column c: the rows' hidden numbering is
    // passed over unless the statement names it.
    int col(int c) const noexcept {
        return visible_.empty() ? c : visible_[static_cast<size_t>(c)];
    }
    std::string_view raw(int c) const {
        c = col(c);
        return {PQgetvalue(res_, row_, c), static_cast<size_t>(PQgetlength(res_, row_, c))};
    }
    void findVisible() {
        visible_.clear();
        if (namesRowid_) return;
        int n = PQnfields(res_);
        bool hidden = false;
        for (int c = 0; c < n; ++c) {
            if (std::strcmp(PQfname(res_, c), "rowid") == 0 && PQftable(res_, c) != InvalidOid)
                hidden = true;
            else
                visible_.push_back(c);
        }
        if (!hidden) visible_.clear();
    }
    void clearResult() {
        if (res_) PQclear(res_);
        res_ = nullptr;
    }
    // A result read early to tell its columns is let go when parameters
    // are bound again before the first step.
    void rebound() {
        if (early_) clearResult();
        early_ = false;
    }
    void start();
    void run();
    std::string prepareAs(const std::vector<Oid>& types, const std::vector<bool>& nulls);
    std::vector<Oid> typesOfUses(const std::string& text);

    PgDatabase& db_;
    std::string sql_;
    std::vector<Param> params_;
    std::unordered_map<std::string, std::string> spelling_;  // lower case -> as written
    // Parameter types, then which are NULL -> name of the prepared statement.
    std::map<std::pair<std::vector<Oid>, std::vector<bool>>, std::string> prepared_;
    PGresult* res_ = nullptr;
    int row_ = -1;
    bool namesRowid_ = false;
    bool writes_ = false;       // INSERT, UPDATE or DELETE
    bool savepoint_ = false;    // the operation's own SAVEPOINT, RELEASE, ROLLBACK TO
    bool early_ = false;        // run by columnCount, not yet stepped
    bool nullsMatter_ = false;  // the text compares with nulls equal to a parameter
    std::vector<int> visible_;
};

class PgDatabase final : public Database {
public:
    explicit PgDatabase(PGconn* conn) : conn_(conn) {}
    ~PgDatabase() override {
        if (inTx_) rollback();
        PQfinish(conn_);
    }

    std::unique_ptr<Statement> prepare(std::string_view sql) override {
        return std::make_unique<PgStatement>(*this, sql);
    }

    void execute(std::string_view sql) override {
        for (const std::string& one : pg::splitStatements(sql)) {
            // Statements marked for file databases only are not for a server,
            // nor are the file engine's own settings.
            if (one.find("-- (file databases only)") != std::string::npos) continue;
            if (pg::isEngineSetting(one)) continue;
            pg::Rewritten r = pg::rewrite(one);
            if (pg::isSavepointCommand(one)) forgetMark();
            simple(r.sql);
            for (const pg::DeclaredColumn& c : r.declared)
                keepDeclared(c);
            if (!r.renamedFrom.empty()) {
                simple("UPDATE sys_columntypes SET TableName = " + literal(lower(r.renamedTo)) +
                       " WHERE TableName = " + literal(lower(r.renamedFrom)));
                forgetKept();
            }
            if (!r.dropped.empty()) {
                simple("DELETE FROM sys_columntypes WHERE TableName = " +
                       literal(lower(r.dropped)));
                forgetKept();
            }
        }
    }

    void begin(bool write) override {
        if (inTx_) raise(errc::InvalidProcedureCall, "Transaction already open", "Database");
        dropPending();
        // Writers take one lock for the whole database at once, as SQLite's
        // writer does, so two writers never deadlock half-way; readers see
        // one snapshot from their first read.
        simple(write ? "BEGIN ISOLATION LEVEL READ COMMITTED"
                     : "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
        inTx_ = true;
        marked_ = false;
        if (write) {
            try {
                simple("SELECT pg_advisory_xact_lock(7150715)");
            } catch (...) {
                rollback();
                throw;
            }
        }
    }
    void commit() override {
        // A transaction in which a statement failed ends in a rollback that
        // the server reports as a plain "ROLLBACK": never taken for a commit.
        PGresult* r = PQexec(conn_, "COMMIT");
        inTx_ = false;
        if (PQresultStatus(r) != PGRES_COMMAND_OK) fail(r);
        bool rolledBack = std::strcmp(PQcmdStatus(r), "ROLLBACK") == 0;
        PQclear(r);
        if (rolledBack)
            throw DbError(DbFailure::Other,
                          "The transaction was rolled back: one of its statements failed");
    }
    void rollback() noexcept override {
        // Only a transaction still open: a refused call is rolled back before
        // its transaction lets go, and a second ROLLBACK would put a warning
        // on the process's error output at every refusal.
        if (PQtransactionStatus(conn_) != PQTRANS_IDLE) {
            PGresult* r = PQexec(conn_, "ROLLBACK");
            PQclear(r);
        }
        inTx_ = false;
    }
    bool inTransaction() const noexcept override { return inTx_; }

    int64_t changes() const override { return changes_; }

    void deferForeignKeys() override { simple("SET CONSTRAINTS ALL DEFERRED"); }
    std::optional<ForeignKey> foreignKeyViolation() override {
        try {
            simple("SET CONSTRAINTS ALL IMMEDIATE");
        } catch (const DbError& e) {
            if (e.failure() != DbFailure::ForeignKey) throw;
            // '... is not present in table "nom_dimvalues".'
            ForeignKey fk;
            fk.table = e.table();
            std::string_view msg = e.description();
            constexpr std::string_view kIn = "present in table \"";
            if (size_t at = msg.find(kIn); at != std::string_view::npos) {
                std::string_view rest = msg.substr(at + kIn.size());
                fk.refTable = rest.substr(0, rest.find('"'));
            }
            return fk;
        }
        return std::nullopt;
    }

    std::vector<std::string> tables() override {
        auto st = prepare(
            "SELECT c.relname FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
            "WHERE c.relkind = 'r' AND n.nspname = current_schema() AND c.relname <> "
            "'sys_columntypes' ORDER BY c.relname");
        std::vector<std::string> out;
        while (st->step())
            out.emplace_back(st->text(0));
        return out;
    }

    std::vector<TableColumn> columns(std::string_view table) override {
        auto st = prepare(
            "SELECT a.attname, t.Declared, a.attnotnull, "
            "EXISTS (SELECT 1 FROM pg_index i WHERE i.indrelid = a.attrelid AND i.indisprimary "
            "AND a.attnum = ANY (i.indkey)), pg_get_expr(d.adbin, d.adrelid), t.ColumnName "
            "FROM pg_attribute a "
            "LEFT JOIN pg_attrdef d ON d.adrelid = a.attrelid AND d.adnum = a.attnum "
            "LEFT JOIN sys_columntypes t ON t.TableName = ?1 AND t.ColumnKey = a.attname "
            "WHERE a.attrelid = to_regclass(?1) AND a.attnum > 0 AND NOT a.attisdropped "
            "AND a.attname <> 'rowid' "
            "ORDER BY a.attnum");
        st->bindText(1, lower(table));
        std::vector<TableColumn> out;
        while (st->step()) {
            TableColumn c;
            c.name = st->isNull(5) ? std::string(st->text(0)) : std::string(st->text(5));
            c.declared = st->text(1);
            c.type = ColumnType::parse(c.declared).value_or(ColumnType{});
            c.notNull = st->int64(2) != 0;
            c.primaryKey = st->int64(3) != 0;
            if (!st->isNull(4)) c.defaultValue = plainDefault(st->text(4));
            out.push_back(std::move(c));
        }
        return out;
    }

    std::vector<ForeignKey> foreignKeysOf(std::string_view table) override {
        auto st = prepare(
            "SELECT a.attname, r.relname, ra.attname, k.confdeltype FROM pg_constraint k "
            "JOIN pg_class r ON r.oid = k.confrelid "
            "JOIN pg_attribute a ON a.attrelid = k.conrelid AND a.attnum = k.conkey[1] "
            "JOIN pg_attribute ra ON ra.attrelid = k.confrelid AND ra.attnum = k.confkey[1] "
            "WHERE k.contype = 'f' AND k.conrelid = to_regclass(?1) ORDER BY k.conname");
        st->bindText(1, lower(table));
        std::vector<ForeignKey> out;
        while (st->step()) {
            ForeignKey fk;
            fk.table = table;
            fk.column = spelled(lower(table), std::string(st->text(0)));
            fk.refTable = st->text(1);
            fk.refColumn = spelled(std::string(st->text(1)), std::string(st->text(2)));
            std::string_view action = st->text(3);
            fk.cascades = action == "c" || action == "n" || action == "d";
            out.push_back(std::move(fk));
        }
        return out;
    }

    std::string quote(std::string_view id) const override {
        // Unquoted, names fold to lower case as the schema's did when it was
        // created; only a name that needs quoting is quoted (folded).
        bool plain = !id.empty();
        for (char ch : id)
            if (!(std::isalnum(static_cast<unsigned char>(ch)) || ch == '_')) plain = false;
        if (plain) return std::string(id);
        std::string q = "\"";
        for (char ch : lower(id)) {
            if (ch == '"') q += '"';
            q += ch;
        }
        q += '"';
        return q;
    }

    bool onServer() const noexcept override { return true; }

    // The connection's settings, and the table of declared types, made
    // as it stands (it keeps no declared types of its own).
    void startSession() {
        simple("SET client_encoding = 'UTF8'");
        simple("SET client_min_messages = warning");
        // A writer waits for another's lock as long as a file database's
        // writer does, then is refused as busy rather than waiting forever.
        simple("SET lock_timeout = 5000");
        // Made by one connection only: two opening a new database at once
        // would both make it and one would fail on the server's catalogue.
        simple(
            "DO $$ BEGIN IF to_regclass('sys_columntypes') IS NULL THEN PERFORM "
            "pg_advisory_xact_lock(7150716); CREATE TABLE IF NOT EXISTS sys_columntypes (TableName "
            "TEXT NOT NULL, ColumnKey TEXT NOT NULL, ColumnName TEXT NOT NULL, Declared TEXT NOT "
            "NULL, PRIMARY KEY (TableName, ColumnKey)); END IF; END $$");
    }

    // --- for statements ---
    // A statement that writes undoes only itself when it fails, as a file
    // database's statement does: the transaction goes on (a refusal reads
    // the row it collided with). The previous statement's mark is let go in
    // the same round trip as the next one is set.
    void markStatement() {
        if (!inTx_) return;
        simple(marked_ ? "RELEASE SAVEPOINT pelta_statement; SAVEPOINT pelta_statement"
                       : "SAVEPOINT pelta_statement");
        marked_ = true;
    }
    void undoStatement() noexcept {
        if (!marked_ || !inTx_) return;
        PGresult* r = PQexec(conn_, "ROLLBACK TO SAVEPOINT pelta_statement");
        PQclear(r);
    }
    // An operation's own savepoint: releasing or rolling back to it ends
    // the statements' marks set after it, so the next mark starts anew.
    void forgetMark() noexcept { marked_ = false; }
    PGconn* conn() const noexcept { return conn_; }
    void setChanges(int64_t n) noexcept { changes_ = n; }
    std::string nextName() { return "p" + std::to_string(++statements_); }
    void release(std::string name) { pending_.push_back(std::move(name)); }

    [[noreturn]] void fail(PGresult* r) {
        const char* state = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
        std::string msg = r ? PQresultErrorMessage(r) : PQerrorMessage(conn_);
        while (!msg.empty() && (msg.back() == '\n' || msg.back() == ' '))
            msg.pop_back();
        DbError e(failureOf(state ? state : ""), msg);
        if (e.failure() == DbFailure::ForeignKey && r) {
            const char* table = PQresultErrorField(r, PG_DIAG_TABLE_NAME);
            if (table) e.setConstraint(table, {});
        }
        if (e.failure() == DbFailure::Unique && r) {
            const char* table = PQresultErrorField(r, PG_DIAG_TABLE_NAME);
            const char* detail = PQresultErrorField(r, PG_DIAG_MESSAGE_DETAIL);
            std::vector<std::string> cols;
            // "Key (code, name)=(1, a) already exists."
            std::string_view d = detail ? detail : "";
            if (d.starts_with("Key (")) {
                d.remove_prefix(5);
                d = d.substr(0, d.find(")="));
                while (!d.empty()) {
                    size_t comma = d.find(", ");
                    std::string col(d.substr(0, comma));
                    cols.push_back(spelled(table ? table : "", col));
                    if (comma == std::string_view::npos) break;
                    d.remove_prefix(comma + 2);
                }
            }
            if (table) e.setConstraint(table, std::move(cols));
        }
        if (r) PQclear(r);
        throw e;
    }

    // The declared type of column `attnum` of the table `tableOid`.
    const std::pair<std::string, std::string>& declaredOf(Oid tableOid, int attnum) {
        auto key = std::make_pair(tableOid, attnum);
        auto it = declCache_.find(key);
        if (it != declCache_.end()) return it->second;
        const char* values[2];
        std::string a = std::to_string(tableOid), b = std::to_string(attnum);
        values[0] = a.c_str();
        values[1] = b.c_str();
        PGresult* r = PQexecParams(
            conn_,
            "SELECT t.ColumnName, t.Declared FROM pg_attribute a JOIN pg_class c ON c.oid = "
            "a.attrelid JOIN sys_columntypes t ON t.TableName = c.relname AND t.ColumnKey = "
            "a.attname WHERE a.attrelid = $1::oid AND a.attnum = $2::int2",
            2, nullptr, values, nullptr, nullptr, 0);
        std::pair<std::string, std::string> found;
        if (PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == 1)
            found = {PQgetvalue(r, 0, 0), PQgetvalue(r, 0, 1)};
        PQclear(r);
        return declCache_.emplace(key, std::move(found)).first->second;
    }

private:
    void simple(const std::string& sql) {
        PGresult* r = PQexec(conn_, sql.c_str());
        ExecStatusType s = PQresultStatus(r);
        if (s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK) fail(r);
        const char* n = PQcmdTuples(r);
        changes_ = n && *n ? parseInt(n) : 0;
        PQclear(r);
    }

    std::string literal(std::string_view s) const {
        char* q = PQescapeLiteral(conn_, s.data(), s.size());
        std::string out = q ? q : "''";
        PQfreemem(q);
        return out;
    }

    void keepDeclared(const pg::DeclaredColumn& c) {
        simple("INSERT INTO sys_columntypes (TableName, ColumnKey, ColumnName, Declared) VALUES (" +
               literal(lower(c.table)) + ", " + literal(lower(c.column)) + ", " +
               literal(c.column) + ", " + literal(c.declared) +
               ") ON CONFLICT (TableName, ColumnKey) DO UPDATE SET ColumnName = "
               "excluded.ColumnName, Declared = excluded.Declared");
        forgetKept();
    }

    // What is kept of the schema, forgotten when the schema changes.
    void forgetKept() {
        declCache_.clear();
        spellCache_.clear();
    }

    // A column's name as the schema spells it (asked once per column).
    std::string spelled(const std::string& table, const std::string& key) {
        auto kept = spellCache_.find({table, key});
        if (kept != spellCache_.end()) return kept->second;
        const char* values[2] = {table.c_str(), key.c_str()};
        PGresult* r = PQexecParams(
            conn_, "SELECT ColumnName FROM sys_columntypes WHERE TableName = $1 AND ColumnKey = $2",
            2, nullptr, values, nullptr, nullptr, 0);
        std::string out = key;
        if (PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == 1) out = PQgetvalue(r, 0, 0);
        PQclear(r);
        spellCache_.emplace(std::make_pair(table, key), out);
        return out;
    }

    // "'String'::character varying" -> "'String'", as SQLite gives defaults.
    static std::string plainDefault(std::string_view d) {
        if (size_t cast = d.rfind("::"); cast != std::string_view::npos && d.front() == '\'')
            d = d.substr(0, cast);
        return std::string(d);
    }

    void dropPending() {
        for (const std::string& name : pending_) {
            PGresult* r = PQexec(conn_, ("DEALLOCATE " + name).c_str());
            PQclear(r);
        }
        pending_.clear();
    }

    PGconn* conn_;
    bool inTx_ = false;
    bool marked_ = false;  // a statement's savepoint is set in this transaction
    int64_t changes_ = 0;
    int64_t statements_ = 0;
    std::vector<std::string> pending_;
    std::map<std::pair<Oid, int>, std::pair<std::string, std::string>> declCache_;
    std::map<std::pair<std::string, std::string>, std::string> spellCache_;
};

PgStatement::PgStatement(PgDatabase& db, std::string_view sql) : db_(db) {
    std::vector<std::string> parts = pg::splitStatements(sql);
    if (parts.empty()) raise(errc::InvalidProcedureCall, "Empty statement", "Database");
    pg::Rewritten r = pg::rewrite(parts.front());
    sql_ = std::move(r.sql);
    params_.resize(static_cast<size_t>(r.parameters));
    nullsMatter_ = sql_.find("IS NOT DISTINCT FROM $") != std::string::npos;
    savepoint_ = pg::isSavepointCommand(parts.front());
    for (std::string& id : pg::identifiers(parts.front())) {
        std::string first = lower(id);
        writes_ = first == "insert" || first == "update" || first == "delete" || first == "replace";
        break;
    }
    for (std::string& id : pg::identifiers(parts.front())) {
        std::string key = lower(id);
        if (key == "rowid") namesRowid_ = true;
        if (key != id) spelling_.emplace(std::move(key), std::move(id));
    }
}

PgStatement::~PgStatement() {
    clearResult();
    for (auto& [types, name] : prepared_)
        db_.release(name);
}

void PgStatement::bind(int index, const Variant& v) {
    switch (v.type()) {
        case VarType::Empty:
        case VarType::Null:
        case VarType::Missing:
            return setNull(index);
        case VarType::Boolean:
            return set(index, v.rawBool() ? "1" : "0", kInt8);
        case VarType::Byte:
        case VarType::Integer:
        case VarType::Long:
            return set(index, std::to_string(v.toInt64()), kInt8);
        case VarType::Currency:
            return set(index, std::to_string(v.rawCurrency()), kInt8);
        case VarType::Double:
        case VarType::Date:
            return set(index, realText(v.rawDouble()), kFloat8);
        case VarType::String:
            return set(index, v.str(), 0);
        case VarType::Bytes: {
            const Bytes& b = v.bytes();
            return set(index, std::string(b.begin(), b.end()), kBytea, 1);
        }
        case VarType::Decimal:
            raise(errc::InvalidProcedureCall,
                  "A decimal value is bound with the type of its column", "Database");
        default:
            raise(errc::TypeMismatch, "Value of kind " + typeName(v) + " cannot be bound",
                  "Database");
    }
}

void PgStatement::bind(int index, const Variant& v, const ColumnType& as) {
    std::optional<pg::Stored> s = pg::stored(v, as);
    if (!s) return setNull(index);
    set(index, std::move(s->text), s->type, s->bytes ? 1 : 0);
}

void PgStatement::run() {
    std::vector<Oid> types;
    std::vector<bool> nulls;
    std::vector<const char*> values;
    std::vector<int> lengths, formats;
    for (const Param& p : params_) {
        types.push_back(p.null ? 0 : p.type);
        if (nullsMatter_) nulls.push_back(p.null);
        values.push_back(p.null ? nullptr : p.text.c_str());
        lengths.push_back(static_cast<int>(p.text.size()));
        formats.push_back(p.format);
    }
    PGconn* conn = db_.conn();
    auto key = std::make_pair(std::move(types), std::move(nulls));
    auto it = prepared_.find(key);
    // A statement just prepared has its mark set already.
    bool marked = it == prepared_.end();
    if (marked) {
        std::string name = prepareAs(key.first, key.second);
        it = prepared_.emplace(std::move(key), std::move(name)).first;
    }
    if (writes_ && !marked) db_.markStatement();
    if (savepoint_) db_.forgetMark();
    res_ = PQexecPrepared(conn, it->second.c_str(), static_cast<int>(values.size()), values.data(),
                          lengths.data(), formats.data(), 0);
    ExecStatusType s = PQresultStatus(res_);
    if (s != PGRES_TUPLES_OK && s != PGRES_COMMAND_OK) {
        PGresult* r = res_;
        res_ = nullptr;
        // Undone before the error is told, which may read the schema.
        if (writes_) db_.undoStatement();
        db_.fail(r);
    }
    const char* n = PQcmdTuples(res_);
    if (n && *n) db_.setChanges(parseInt(n));
}

std::string PgStatement::prepareAs(const std::vector<Oid>& types, const std::vector<bool>& nulls) {
    PGconn* conn = db_.conn();
    std::string name = db_.nextName();
    // Prepared once for each way its parameters are NULL or not, so that a
    // comparison with one can use an index.
    const std::string text = nulls.empty() ? sql_ : pg::withKnownNulls(sql_, nulls);
    // One the text does not name is text: bound, but of no use.
    const std::vector<bool> used = pg::parametersUsed(text, static_cast<int>(types.size()));
    std::vector<Oid> given = types;
    for (size_t i = 0; i < given.size(); ++i)
        if (!used[i] && given[i] == 0) given[i] = kText;
    // A prepare that fails is undone, as a file database's failed prepare
    // leaves its transaction as it was.
    db_.markStatement();
    PGresult* r =
        PQprepare(conn, name.c_str(), text.c_str(), static_cast<int>(given.size()), given.data());
    if (PQresultStatus(r) == PGRES_COMMAND_OK) {
        PQclear(r);
        return name;
    }
    db_.undoStatement();
    const char* state = PQresultErrorField(r, PG_DIAG_SQLSTATE);
    if (!state || (std::strcmp(state, "42P18") != 0 && std::strcmp(state, "42P08") != 0))
        db_.fail(r);
    PQclear(r);
    // A parameter the server cannot type: one bound NULL, or text, only
    // tested for NULL before it is compared ("?1 IS NULL OR Made >= ?1").
    // It takes the type its other uses give it, and text where it has none.
    std::vector<Oid> typed = given;
    std::vector<Oid> inferred = typesOfUses(text);
    for (size_t i = 0; i < typed.size(); ++i)
        if (typed[i] == 0) typed[i] = i < inferred.size() && inferred[i] != 0 ? inferred[i] : kText;
    db_.markStatement();
    r = PQprepare(conn, name.c_str(), text.c_str(), static_cast<int>(typed.size()), typed.data());
    if (PQresultStatus(r) != PGRES_COMMAND_OK) {
        db_.undoStatement();
        db_.fail(r);
    }
    PQclear(r);
    return name;
}

// The types the server gives the parameters from their uses other than
// tests for NULL; 0 for one it cannot tell.
std::vector<Oid> PgStatement::typesOfUses(const std::string& text) {
    std::vector<Oid> out(params_.size(), 0);
    PGconn* conn = db_.conn();
    std::string name = db_.nextName();
    std::string probe = pg::withoutNullTests(text);
    std::vector<bool> used = pg::parametersUsed(probe, static_cast<int>(params_.size()));
    std::vector<Oid> unused(params_.size(), 0);
    for (size_t i = 0; i < unused.size(); ++i)
        if (!used[i]) unused[i] = kText;
    db_.markStatement();
    PGresult* r = PQprepare(conn, name.c_str(), probe.c_str(), static_cast<int>(unused.size()),
                            unused.data());
    bool made = PQresultStatus(r) == PGRES_COMMAND_OK;
    if (!made) db_.undoStatement();
    PQclear(r);
    if (!made) return out;
    PGresult* d = PQdescribePrepared(conn, name.c_str());
    if (PQresultStatus(d) == PGRES_COMMAND_OK)
        for (int i = 0; i < PQnparams(d) && i < static_cast<int>(out.size()); ++i)
            if (Oid t = PQparamtype(d, i); t != kUnknown) out[static_cast<size_t>(i)] = t;
    PQclear(d);
    db_.release(name);
    return out;
}

void PgStatement::start() {
    for (size_t i = 0; i < params_.size(); ++i)
        if (!params_[i].bound) params_[i] = Param{};
    run();
    findVisible();
    row_ = -1;
}

bool PgStatement::step() {
    if (!res_) start();
    early_ = false;
    if (row_ + 1 < PQntuples(res_)) {
        ++row_;
        return true;
    }
    row_ = PQntuples(res_);
    return false;
}

int PgStatement::columnCount() const {
    // Not yet run: run now, its rows kept for the first step, unless
    // parameters are bound again before it.
    if (!res_) {
        auto& self = const_cast<PgStatement&>(*this);
        self.start();
        self.early_ = true;
    }
    return visible_.empty() ? PQnfields(res_) : static_cast<int>(visible_.size());
}

std::string PgStatement::columnName(int c) const {
    if (!res_) return {};
    c = col(c);
    std::string name = PQfname(res_, c);
    Oid table = PQftable(res_, c);
    if (table != InvalidOid) {
        const auto& decl = db_.declaredOf(table, PQftablecol(res_, c));
        // A plain column keeps the schema's spelling unless renamed by AS.
        if (!decl.first.empty() && lower(decl.first) == name) return decl.first;
    }
    auto it = spelling_.find(name);
    return it == spelling_.end() ? name : it->second;
}

std::string PgStatement::columnDeclType(int c) const {
    if (!res_) return {};
    c = col(c);
    Oid table = PQftable(res_, c);
    if (table == InvalidOid) return {};
    return db_.declaredOf(table, PQftablecol(res_, c)).second;
}

Variant PgStatement::value(int c, const ColumnType& as) const {
    if (isNull(c)) return Variant::null();
    std::string_view t = raw(c);
    const int rc = col(c);
    switch (as.field) {
        case FieldType::Boolean:
            return Variant(int64(c) != 0);
        case FieldType::Long:
            return Variant(static_cast<int32_t>(int64(c)));
        case FieldType::Decimal: {
            Oid type = PQftype(res_, rc);
            if (type == kInt8 || type == kInt4 || type == kInt2 ||
                (type == kNumeric && t.find('.') == std::string_view::npos)) {
                int64_t scaled = parseInt(t);
                bool neg = scaled < 0;
                uint64_t mag = neg ? uint64_t(0) - static_cast<uint64_t>(scaled)
                                   : static_cast<uint64_t>(scaled);
                return Variant(Decimal::fromParts(mag, 0, as.scale, neg));
            }
            return Variant(Decimal::fromDouble(parseReal(t)));
        }
        case FieldType::Date:
            return Variant(Date{parseReal(t)});
        case FieldType::Double:
            return Variant(parseReal(t));
        case FieldType::Currency:
            return Variant(Currency{parseInt(t)});
        case FieldType::Binary:
            if (PQftype(res_, rc) == kBytea) return Variant(decodeBytea(t));
            return Variant(Bytes(t.begin(), t.end()));
        default:
            return Variant(std::string(text(c)));
    }
}

Variant PgStatement::value(int c) const {
    if (isNull(c)) return Variant::null();
    std::string_view t = raw(c);
    switch (PQftype(res_, col(c))) {
        case kInt2:
        case kInt4:
        case kInt8:
        case kBool:
            return Variant::fromInt64(int64(c));
        case kNumeric:
            if (t.find('.') == std::string_view::npos && t.size() < 19)
                return Variant::fromInt64(parseInt(t));
            return Variant(parseReal(t));
        case kFloat4:
        case kFloat8:
            return Variant(parseReal(t));
        case kBytea:
            return Variant(decodeBytea(t));
        default:
            return Variant(std::string(t));
    }
}

}  // namespace

std::optional<pg::Stored> pg::stored(const Variant& v, const ColumnType& as) {
    if (v.isEmpty() || v.isNull() || v.isMissing()) return std::nullopt;
    switch (as.field) {
        case FieldType::Boolean:
            return Stored{v.toBool() ? "1" : "0", kInt8};
        case FieldType::Long:
            return Stored{std::to_string(v.toLong()), kInt8};
        case FieldType::Decimal: {
            Decimal d = v.toDecimal().round(as.scale);
            return Stored{std::to_string((d * Decimal(pow10(as.scale))).toInt64()), kInt8};
        }
        case FieldType::Date: {
            double oa = v.toDate().oa;
            if (as.dateOnly) oa = std::floor(oa);
            return Stored{realText(oa), kFloat8};
        }
        case FieldType::Double:
            return Stored{realText(v.toDouble()), kFloat8};
        case FieldType::Binary:
            if (v.isBytes()) {
                const Bytes& b = v.bytes();
                return Stored{std::string(b.begin(), b.end()), kBytea, true};
            }
            return Stored{v.toString(), 0};
        case FieldType::Currency:
            return Stored{std::to_string(v.toCurrency().scaled), kInt8};
        default:
            return Stored{v.toString(), 0};
    }
}

bool isServerDatabase(std::string_view location) noexcept {
    return location.starts_with("postgresql:") || location.starts_with("postgres:") ||
           location.find("dbname=") != std::string_view::npos;
}

std::unique_ptr<Database> openPostgres(const std::string& conninfo) {
    PGconn* conn = PQconnectdb(conninfo.c_str());
    if (PQstatus(conn) != CONNECTION_OK) {
        std::string msg = PQerrorMessage(conn);
        PQfinish(conn);
        while (!msg.empty() && msg.back() == '\n')
            msg.pop_back();
        throw DbError(DbFailure::Other, "Cannot connect to the database server: " + msg);
    }
    auto db = std::make_unique<PgDatabase>(conn);
    db->startSession();
    return db;
}

}  // namespace pelta::bll

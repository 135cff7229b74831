// The copy of a database file into a new server database with COPY: the
// server's keys, unique rules, indexes and links are set aside while the
// rows stream in and made again over the whole tables at the end (one sort
// per index, one check per link, instead of one per row), all in the one
// transaction that holds the writers' lock.
#include "bll/store/pg_copy.h"

#include <libpq-fe.h>

#include <filesystem>
#include <unordered_set>

#include "bll/service.h"
#include "bll/store/database.h"
#include "bll/store/pg_values.h"

namespace pelta::bll {

namespace {

constexpr size_t kChunk = 1 << 20;  // bytes sent to the server at a time

std::string lowered(std::string_view s) {
    std::string l(s);
    for (char& c : l)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return l;
}

// A text field of COPY's text format: the format's own characters escaped.
void appendField(std::string& out, std::string_view s) {
    for (char c : s) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                out += c;
        }
    }
}

// Bytes as BYTEA's hex input, its backslash escaped for COPY.
void appendBytes(std::string& out, std::string_view bytes) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += "\\\\x";
    for (unsigned char b : bytes) {
        out += kHex[b >> 4];
        out += kHex[b & 15];
    }
}

// A value by its kind when its column declares no type the service knows.
std::optional<pg::Stored> storedByKind(const Variant& v) {
    if (v.isNull() || v.isEmpty()) return std::nullopt;
    if (v.isBytes()) {
        const Bytes& b = v.bytes();
        return pg::Stored{std::string(b.begin(), b.end()), 0, true};
    }
    return pg::Stored{v.toString(), 0};
}

// The server connection of the copy: statements that must succeed.
class Target {
public:
    explicit Target(const std::string& conninfo) : conn_(PQconnectdb(conninfo.c_str())) {
        if (PQstatus(conn_) != CONNECTION_OK) fail("Cannot connect to the database server");
        run("SET client_encoding = 'UTF8'");
        run("SET client_min_messages = warning");
    }
    ~Target() { PQfinish(conn_); }
    Target(const Target&) = delete;
    Target& operator=(const Target&) = delete;

    void run(const std::string& sql) {
        PGresult* r = PQexec(conn_, sql.c_str());
        ExecStatusType s = PQresultStatus(r);
        PQclear(r);
        if (s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK) fail(sql.substr(0, 200));
    }
    std::vector<std::vector<std::string>> rows(const std::string& sql) {
        PGresult* r = PQexec(conn_, sql.c_str());
        if (PQresultStatus(r) != PGRES_TUPLES_OK) {
            PQclear(r);
            fail(sql.substr(0, 200));
        }
        std::vector<std::vector<std::string>> out(static_cast<size_t>(PQntuples(r)));
        for (int i = 0; i < PQntuples(r); ++i)
            for (int c = 0; c < PQnfields(r); ++c)
                out[static_cast<size_t>(i)].emplace_back(PQgetvalue(r, i, c));
        PQclear(r);
        return out;
    }
    std::string literal(std::string_view s) {
        char* q = PQescapeLiteral(conn_, s.data(), s.size());
        std::string out = q ? q : "''";
        PQfreemem(q);
        return out;
    }

    void startCopy(const std::string& sql) {
        PGresult* r = PQexec(conn_, sql.c_str());
        ExecStatusType s = PQresultStatus(r);
        PQclear(r);
        if (s != PGRES_COPY_IN) fail(sql);
    }
    void send(std::string& chunk) {
        if (!chunk.empty() &&
            PQputCopyData(conn_, chunk.data(), static_cast<int>(chunk.size())) != 1)
            fail("COPY");
        chunk.clear();
    }
    void endCopy(const std::string& table) {
        if (PQputCopyEnd(conn_, nullptr) != 1) fail("COPY " + table);
        bool ok = true;
        std::string message;
        while (PGresult* r = PQgetResult(conn_)) {
            if (PQresultStatus(r) != PGRES_COMMAND_OK) {
                ok = false;
                message = PQresultErrorMessage(r);
            }
            PQclear(r);
        }
        if (!ok) throwError("The rows of " + table + " could not be copied: " + message);
    }
    // Ends a copy that failed on this side.
    void abandonCopy() noexcept {
        PQputCopyEnd(conn_, "abandoned");
        while (PGresult* r = PQgetResult(conn_))
            PQclear(r);
    }

private:
    [[noreturn]] void fail(const std::string& what) {
        throwError(what + ": " + PQerrorMessage(conn_));
    }
    [[noreturn]] static void throwError(std::string message) {
        while (!message.empty() && (message.back() == '\n' || message.back() == ' '))
            message.pop_back();
        throw DbError(DbFailure::Other, std::move(message));
    }

    PGconn* conn_;
};

// A key, unique rule, index or link of the server's tables, set aside
// during the copy: how it is dropped and made again.
struct Rule {
    std::string drop;
    std::string make;
};

// The server's keys and unique rules, plain indexes and links, in the order
// they are made again (links last: they need the keys they name).
std::vector<Rule> rulesOf(Target& t) {
    std::vector<Rule> keys, indexes, links;
    for (auto& r : t.rows(
             "SELECT c.conrelid::regclass::text, c.conname, c.contype, pg_get_constraintdef(c.oid) "
             "FROM pg_constraint c JOIN pg_class r ON r.oid = c.conrelid "
             "WHERE r.relnamespace = current_schema()::regnamespace AND c.contype IN ('p', 'u', "
             "'f') AND r.relname <> 'sys_columntypes' ORDER BY 1, 2")) {
        Rule rule{"ALTER TABLE " + r[0] + " DROP CONSTRAINT " + r[1],
                  "ALTER TABLE " + r[0] + " ADD CONSTRAINT " + r[1] + " " + r[3]};
        (r[2] == "f" ? links : keys).push_back(std::move(rule));
    }
    for (auto& r : t.rows(
             "SELECT i.indexrelid::regclass::text, pg_get_indexdef(i.indexrelid) FROM pg_index i "
             "JOIN pg_class r ON r.oid = i.indrelid WHERE r.relnamespace = "
             "current_schema()::regnamespace AND r.relname <> 'sys_columntypes' AND NOT EXISTS "
             "(SELECT 1 FROM pg_constraint c WHERE c.conindid = i.indexrelid AND c.contype IN "
             "('p', 'u')) ORDER BY 1"))
        indexes.push_back({"DROP INDEX " + r[0], r[1]});
    std::vector<Rule> out = std::move(keys);
    out.insert(out.end(), indexes.begin(), indexes.end());
    out.insert(out.end(), links.begin(), links.end());
    return out;
}

// Streams the rows of `table` from the file into the server's table;
// answers how many.
int64_t copyTable(Database& file, Target& server, const std::string& table) {
    const std::vector<TableColumn> columns = file.columns(table);
    std::string select = "SELECT rowid";
    std::string into = "COPY " + lowered(table) + " (rowid";
    for (const TableColumn& c : columns) {
        select += ", " + file.quote(c.name);
        into += ", " + lowered(c.name);
    }
    select += " FROM " + file.quote(table) + " ORDER BY rowid";
    into += ") FROM STDIN";
    auto st = file.prepare(select);
    std::vector<std::optional<ColumnType>> types;
    for (const TableColumn& c : columns)
        types.push_back(ColumnType::parse(c.declared));

    server.startCopy(into);
    std::string chunk;
    int64_t rows = 0;
    try {
        while (st->step()) {
            chunk += std::to_string(st->int64(0));
            for (size_t c = 0; c < columns.size(); ++c) {
                const int at = static_cast<int>(c) + 1;
                chunk += '\t';
                std::optional<pg::Stored> v = types[c]
                                                  ? pg::stored(st->value(at, *types[c]), *types[c])
                                                  : storedByKind(st->value(at));
                if (!v)
                    chunk += "\\N";
                else if (v->bytes)
                    appendBytes(chunk, v->text);
                else
                    appendField(chunk, v->text);
            }
            chunk += '\n';
            ++rows;
            if (chunk.size() >= kChunk) server.send(chunk);
        }
        server.send(chunk);
    } catch (...) {
        server.abandonCopy();
        throw;
    }
    server.endCopy(table);
    return rows;
}

}  // namespace

std::vector<std::pair<std::string, int64_t>> copyToServer(const std::string& file,
                                                          const std::string& server) {
    if (isServerDatabase(file) || !std::filesystem::is_regular_file(file))
        raise(errc::FileNotFound, "There is no database file " + file, "Copy");
    {
        auto probe = openPostgres(server);
        auto st = probe->prepare(
            "SELECT COUNT(*) FROM pg_tables WHERE schemaname = current_schema() AND tablename <> "
            "'sys_columntypes'");
        if (st->step() && st->int64(0) > 0)
            raise(errc::Fail,
                  "The server database holds tables already: a file is copied into a new, empty "
                  "database",
                  "Copy");
    }
    auto source = openDatabase(file);
    // The schema as the migrations make it on a server, with the rows they
    // put in replaced below by the file's.
    openDatabase(server).reset();

    Target target(server);
    std::unordered_set<std::string> onServer;
    for (auto& r : target.rows("SELECT tablename FROM pg_tables WHERE schemaname = "
                               "current_schema() AND tablename <> 'sys_columntypes'"))
        onServer.insert(r[0]);
    // The log of the items list's changed rows serves the lists a file
    // database keeps beside itself; a server keeps none.
    std::vector<std::string> tables = source->tables();
    std::erase(tables, "sys_revisionrows");
    std::string truncate;
    for (const std::string& t : tables) {
        if (!onServer.contains(lowered(t)))
            raise(errc::Fail, "The server database has no table " + t, "Copy");
        truncate += (truncate.empty() ? "TRUNCATE " : ", ") + lowered(t);
    }

    std::vector<std::pair<std::string, int64_t>> copied;
    Transaction read(*source, false);
    target.run("BEGIN");
    try {
        // No service process writes meanwhile: the writers' lock.
        target.run("SELECT pg_advisory_xact_lock(7150715)");
        target.run("SET LOCAL maintenance_work_mem = '256MB'");
        const std::vector<Rule> rules = rulesOf(target);
        for (auto r = rules.rbegin(); r != rules.rend(); ++r)
            target.run(r->drop);
        if (!truncate.empty()) target.run(truncate);
        for (const std::string& t : tables)
            copied.emplace_back(t, copyTable(*source, target, t));
        for (const Rule& r : rules)
            target.run(r.make);
        // New rows are numbered after the copied ones.
        for (const std::string& t : tables) {
            const std::string name = target.literal(lowered(t));
            target.run("SELECT setval(pg_get_serial_sequence(" + name +
                       ", 'rowid'), COALESCE(MAX(rowid), 1), MAX(rowid) IS NOT NULL) FROM " +
                       lowered(t));
        }
        target.run("COMMIT");
    } catch (...) {
        try {
            target.run("ROLLBACK");
        } catch (const Error&) {
            // The connection is gone: the server has undone it all.
        }
        throw;
    }
    read.commit();
    // The planner's figures of the new rows, and their pages marked as seen
    // by every transaction, so that reads covered by an index need not
    // visit the table.
    target.run("VACUUM (ANALYZE)");
    return copied;
}

}  // namespace pelta::bll

// The items list as the items list control opens it (GetNomItems: request
// bytes in, response bytes out, the bag opened and the list taken) of N
// items on a PostgreSQL server, beside the bare libpq read of the same rows
// (the same statements, every value converted to what the list holds: keys
// to their 16 bytes, numbers parsed, texts copied), measured in the same
// run, and beside the same list read from a database file.
//
// N is PELTA_PG_BENCH_ITEMS (20,000 unless given); the server is
// PELTA_BENCH_PG, else PELTA_TEST_PG (a connection string as
// scripts/pg-cluster.sh prints). The catalogue is generated once into a file
// of the temporary folder and copied from it into a database of the server
// named after N (COPY: minutes for a million items, where the generator's
// single statements over the network take days); both are reused.
#include <benchmark/benchmark.h>
#include <libpq-fe.h>

#include <array>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "bll/operations/operations.h"
#include "bll/service.h"
#include "bll/store/database.h"
#include "bll/store/pg_copy.h"
#include "bll/store/pg_dialect.h"
#include "items_catalogue.h"
#include "platform/automation/guid.h"
#include "platform/data/propertybag.h"
#include "platform/data/recordset.h"

namespace {

int itemCount() {
    static const int n = [] {
        const char* given = std::getenv("PELTA_PG_BENCH_ITEMS");
        const int v = given ? std::atoi(given) : 0;
        return v > 0 ? v : 20000;
    }();
    return n;
}

std::string server() {
    for (const char* name : {"PELTA_BENCH_PG", "PELTA_TEST_PG"})
        if (const char* v = std::getenv(name); v && *v) return v;
    return {};
}

// The server's URL with the database `name` in place of its own.
std::string databaseOn(const std::string& url, const std::string& name) {
    const size_t slash = url.find(":///");
    const size_t query = url.find('?');
    return url.substr(0, slash + 4) + name + (query == std::string::npos ? "" : url.substr(query));
}

const std::string& filePath() {
    static const std::string path = [] {
        const std::string p = (std::filesystem::temp_directory_path() /
                               ("pelta_items_bench_" + std::to_string(itemCount()) + ".db"))
                                  .string();
        if (!std::filesystem::exists(p) || !benchitems::holds(p, itemCount())) {
            for (const char* suffix : {"", "-wal", "-shm"})
                std::filesystem::remove(p + suffix);
            benchitems::generate(p, itemCount());
        }
        return p;
    }();
    return path;
}

// Empty without a server.
const std::string& serverUrl() {
    static const std::string url = [] {
        const std::string s = server();
        if (s.empty()) return std::string();
        const std::string name = "pelta_items_bench_" + std::to_string(itemCount());
        const std::string u = databaseOn(s, name);
        if (!benchitems::holds(u, itemCount())) {
            auto admin = pelta::bll::openPostgres(s);
            admin->execute("DROP DATABASE IF EXISTS " + name + " WITH (FORCE)");
            admin->execute("CREATE DATABASE " + name);
            admin.reset();
            std::fprintf(stderr, "copying %s into %s ...\n", filePath().c_str(), name.c_str());
            const auto t0 = std::chrono::steady_clock::now();
            pelta::bll::copyToServer(filePath(), u);
            std::fprintf(
                stderr, "copied in %.1f s\n",
                std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        }
        return u;
    }();
    return url;
}

// The list and its sets read as the control asks for them.
pelta::Recordset* openedList(const pelta::Ref<pelta::PropertyBag>& bag) {
    pelta::Variant list = bag->readProperty("List");
    return pelta::query<pelta::Recordset>(list.object());
}

void serviceList(benchmark::State& state, const std::string& location, bench::Timing& out) {
    if (location.empty()) {
        state.SkipWithError("no server: set PELTA_BENCH_PG or PELTA_TEST_PG");
        return;
    }
    auto conn = pelta::bll::Connection::open(location, "admin");
    bench::timed(state, out, itemCount(), {}, [&] {
        pelta::PropertyBag request;
        pelta::Bytes response;
        if (!conn->call("GetNomItems", request.contents(), response))
            state.SkipWithError("the call failed");
        auto bag = pelta::PropertyBag::fromContents(response);
        auto* rs = openedList(bag);
        if (!rs || rs->recordCount() != itemCount()) state.SkipWithError("wrong row count");
        benchmark::DoNotOptimize(rs);
    });
}

bench::Timing g_server, g_bare, g_file;

void BM_ServerItemsList(benchmark::State& state) {
    serviceList(state, serverUrl(), g_server);
}

void BM_FileItemsList(benchmark::State& state) {
    serviceList(state, filePath(), g_file);
}

// A column of a result as the list keeps it.
struct Column {
    std::vector<bool> nulls;
    std::vector<int64_t> integers;
    std::vector<double> reals;
    std::vector<std::array<uint8_t, 16>> keys;
    std::string texts;
    std::vector<uint32_t> ends;
};

// Every row of `r` converted by the kind of its column: keys (named ...ID)
// to bytes, integers and reals parsed, texts copied; answers the rows.
int64_t convertAll(PGresult* r, std::vector<Column>& columns) {
    constexpr Oid kInt2 = 21, kInt4 = 23, kInt8 = 20, kFloat8 = 701, kNumeric = 1700;
    const int rows = PQntuples(r), n = PQnfields(r);
    columns.assign(static_cast<size_t>(n), Column{});
    for (int c = 0; c < n; ++c) {
        Column& col = columns[static_cast<size_t>(c)];
        const Oid type = PQftype(r, c);
        const std::string_view name = PQfname(r, c);
        const bool key = name.size() >= 2 && name.substr(name.size() - 2) == "id";
        col.nulls.reserve(static_cast<size_t>(rows));
        for (int row = 0; row < rows; ++row) {
            const bool null = PQgetisnull(r, row, c) != 0;
            col.nulls.push_back(null);
            const char* v = PQgetvalue(r, row, c);
            const auto len = static_cast<size_t>(PQgetlength(r, row, c));
            if (type == kInt2 || type == kInt4 || type == kInt8 ||
                (type == kNumeric &&
                 std::string_view(v, len).find('.') == std::string_view::npos)) {
                int64_t x = 0;
                if (!null) std::from_chars(v, v + len, x);
                col.integers.push_back(x);
            } else if (type == kFloat8 || type == kNumeric) {
                double x = 0;
                if (!null) std::from_chars(v, v + len, x);
                col.reals.push_back(x);
            } else if (key) {
                auto g = null ? std::nullopt : pelta::Guid::parse(std::string_view(v, len));
                col.keys.push_back(g ? g->bytes : std::array<uint8_t, 16>{});
            } else {
                col.texts.append(v, len);
                col.ends.push_back(static_cast<uint32_t>(col.texts.size()));
            }
        }
    }
    return rows;
}

void BM_BareLibpqSameRows(benchmark::State& state) {
    if (serverUrl().empty()) {
        state.SkipWithError("no server: set PELTA_BENCH_PG or PELTA_TEST_PG");
        return;
    }
    PGconn* conn = PQconnectdb(serverUrl().c_str());
    std::string plType;
    {
        PGresult* r = PQexec(conn, "SELECT Value FROM sys_settings WHERE Name = 'DefPriceList_ID'");
        if (PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == 1) plType = PQgetvalue(r, 0, 0);
        PQclear(r);
    }
    // The statements the service runs for the list and the sets the list's
    // columns are computed from, as the server takes them.
    const auto statements = benchitems::listStatements(plType);
    std::vector<std::string> serverSql;
    for (const auto& sql : statements)
        serverSql.push_back(pelta::bll::pg::rewrite(sql).sql);
    int64_t rows = 0;
    bench::timed(state, g_bare, itemCount(), {}, [&] {
        rows = 0;
        for (const auto& sql : serverSql) {
            PGresult* r = PQexec(conn, sql.c_str());
            if (PQresultStatus(r) != PGRES_TUPLES_OK) {
                state.SkipWithError(PQresultErrorMessage(r));
                PQclear(r);
                return;
            }
            std::vector<Column> columns;
            rows += convertAll(r, columns);
            PQclear(r);
            benchmark::DoNotOptimize(columns);
        }
    });
    state.counters["rows"] = static_cast<double>(rows);
    PQfinish(conn);
}

BENCHMARK(BM_BareLibpqSameRows)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ServerItemsList)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FileItemsList)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    filePath();
    serverUrl();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("%d items\n", itemCount());
    if (g_bare.wall > 0 && g_server.wall > 0)
        std::printf("server list / bare libpq read of the same rows: %.2fx (processor %.2fx)\n",
                    g_server.wall / g_bare.wall, g_server.cpu / g_bare.cpu);
    if (g_file.wall > 0 && g_server.wall > 0)
        std::printf("server list / the same list from a file: %.2fx (processor %.2fx)\n",
                    g_server.wall / g_file.wall, g_server.cpu / g_file.cpu);
    return 0;
}

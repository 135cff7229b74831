// Price lists in the service on a list of 100,000 rows (PELTA_BENCH_ROWS):
// a child generated from them against the bare SQLite inserts of the same
// rows, and the list read through bag bytes against the bare SQLite read of
// its rows, each reference measured in the same run, by the clock and in
// processor time. PELTA_PRICELISTS_BENCH_DB names a database kept between
// runs (made when missing or of another number of rows).
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <unistd.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "bench/bench_support.h"
#include "bench/demo_database.h"
#include "bll/demo/demo.h"
#include "bll/service.h"
#include "bll/store/database.h"
#include "platform/data/propertybag.h"
#include "platform/data/recordset.h"
#include "platform/system/huge_pages.h"

namespace {

// Read once and kept for the whole run. An unset variable gives 100000. Any value below 1 gives 1,
// including text that is not a number, since atoll then returns 0.
int64_t rows() {
    static const int64_t n = [] {
        const char* e = std::getenv("PELTA_BENCH_ROWS");
        return e ? std::max<int64_t>(1, std::atoll(e)) : int64_t{100000};
    }();
    return n;
}

// The ids read while the database is set up, shared by every benchmark. The strings are later
// bound to statements or concatenated into SQL.
struct Fixture {
    std::string path, parent, parentType, child, cg, currency;
};

// Returns the first column of the first row, or an empty string when there is no row or the value
// is NULL.
constexpr auto* text = &bench::firstText;

// The demo with as many items as rows, and the first supplier's delivery
// price list holding a price for every one of them.
const Fixture& fixture() {
    // Built on first use, allocated on the heap and never freed. main calls fixture() before the
    // runs, so making or checking the database is timed by no benchmark.
    static const Fixture* f = [] {
        auto* x = new Fixture;
        // A database kept between runs (PELTA_PRICELISTS_BENCH_DB) is made once and
        // reused while it holds as many items as rows.
        const bench::DemoDatabase demo =
            bench::priceListsDemo("PELTA_PRICELISTS_BENCH_DB", "pelta_pricelists_bench_", rows());
        x->path = demo.path;
        auto db = pelta::bll::openDatabase(x->path);
        // Of the lists with the named type, the one whose partner has the lowest Code. If there is
        // none, this is empty and the queries below return empty strings as well.
        x->parent = text(*db,
                         "SELECT h.ID FROM nom_pricelists h JOIN nom_pricelisttypes t ON t.ID = "
                         "h.PriceListType_ID JOIN nom_contragents c ON c.ID = h.Cg_ID WHERE "
                         "t.Name = 'Доставни цени' ORDER BY c.Code LIMIT 1");
        x->parentType =
            text(*db, "SELECT PriceListType_ID FROM nom_pricelists WHERE ID = '" + x->parent + "'");
        x->cg = text(*db, "SELECT Cg_ID FROM nom_pricelists WHERE ID = '" + x->parent + "'");
        // The child is a price list type id, not a price list. Generation and the bare inserts
        // both write rows of this type for the parent's partner.
        x->child = text(*db, "SELECT ID FROM nom_pricelisttypes WHERE Name = 'Дилъри'");
        x->currency = text(*db, "SELECT Value FROM sys_settings WHERE Name = 'DefCurrency_ID'");
        pelta::bll::Transaction tx(*db, true);
        // Gives the parent a price for each item it lacks. NOT EXISTS keeps a reused database at
        // one price per item, which BM_ReadPriceList checks against rows(). The id is 32 random
        // hex digits split 8-4-4-4-12 inside braces. Prices vary with the rowid: rowid 5 gives
        // BasePrice 100000000 + 5 * 1000000 = 105000000.
        auto st = db->prepare(
            "INSERT INTO nom_prices (ID, PlType_ID, Cg_ID, Itm_ID, Currency_ID, Measure_ID, "
            "BasePrice, BasePriceWithVat, Rate, IsVat) SELECT '{' || substr(k, 1, 8) || '-' || "
            "substr(k, 9, 4) || '-' || substr(k, 13, 4) || '-' || substr(k, 17, 4) || '-' || "
            "substr(k, 21, 12) || '}', ?1, ?2, i.ID, ?3, i.Measure_ID, 100000000 + (i.rowid % 997) "
            "* 1000000, "
            "120000000 + (i.rowid % 997) * 1200000, 1000000, 0 FROM (SELECT ID, Measure_ID, rowid, "
            "upper(hex(randomblob(16))) AS k FROM "
            "nom_items) i WHERE NOT EXISTS "
            "(SELECT 1 FROM nom_prices p WHERE p.PlType_ID = ?1 AND p.Cg_ID = ?2 AND p.Itm_ID = "
            "i.ID)");
        st->bindText(1, x->parentType);
        st->bindText(2, x->cg);
        st->bindText(3, x->currency);
        // One step runs the whole INSERT ... SELECT.
        st->step();
        // Drops the statement before the commit.
        st.reset();
        tx.commit();
        return x;
    }();
    return *f;
}

// Removes the child type's rows for the parent's partner, so each generation or batch of inserts
// starts with none of them.
void clearChild(sqlite3* db) {
    const Fixture& f = fixture();
    const std::string sql =
        "DELETE FROM nom_prices WHERE PlType_ID = '" + f.child + "' AND Cg_ID = '" + f.cg + "'";
    sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
}

// Filled by bench::timed and read by report after all benchmarks have run.
bench::Timing g_generate, g_inserts, g_read, g_bareRead;

void BM_GenerateChild(benchmark::State& state) {
    auto conn = pelta::bll::Connection::open(fixture().path, "admin");
    // A second, plain connection to the same file, used only to empty the child rows.
    sqlite3* bare = bench::openSqlite(fixture().path);
    bench::timed(
        state, g_generate, rows(), [&] { clearChild(bare); },
        [&] {
            pelta::PropertyBag request;
            request.writeProperty("ID", pelta::Variant(fixture().parent));
            request.writeProperty("PriceListType", pelta::Variant(fixture().child));
            // The Type value and the property names are the ones the service's
            // GenerNomPriceListsChildren call reads.
            request.writeProperty("Type", pelta::Variant(2));
            pelta::Bytes response;
            if (!conn->call("GenerNomPriceListsChildren", request.contents(), response))
                state.SkipWithError("call failed");
        });
    sqlite3_close_v2(bare);
}

// The same rows inserted by one prepared statement in one transaction.
void BM_BareInserts(benchmark::State& state) {
    // The parent's item and measure pairs are read before timing starts. The insert loop then
    // writes exactly the rows that generation produces, with no reads of its own.
    const Fixture& f = fixture();
    sqlite3* db = bench::openSqlite(fixture().path);
    std::vector<std::pair<std::string, std::string>> items;
    {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(
            db, "SELECT Itm_ID, Measure_ID FROM nom_prices WHERE PlType_ID = ?1 AND Cg_ID = ?2", -1,
            &st, nullptr);
        // SQLITE_TRANSIENT has SQLite copy the text at bind time.
        sqlite3_bind_text(st, 1, f.parentType.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, f.cg.c_str(), -1, SQLITE_TRANSIENT);
        while (sqlite3_step(st) == SQLITE_ROW)
            items.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)),
                               reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
        sqlite3_finalize(st);
    }
    bench::timed(
        state, g_inserts, rows(), [&] { clearChild(db); },
        [&] {
            // One IMMEDIATE transaction around every insert, committed once, matching the
            // service's single generation call.
            sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
            sqlite3_stmt* st = nullptr;
            // Prepared inside the timed body, as the service prepares its own statement. The
            // prices are fixed, and IsAutoGener is 1.
            sqlite3_prepare_v2(
                db,
                "INSERT INTO nom_prices (ID, PlType_ID, Cg_ID, Itm_ID, Currency_ID, "
                "Measure_ID, BasePrice, BasePriceWithVat, Rate, IsVat, IsAutoGener) "
                "VALUES ('{' || upper(hex(randomblob(16))) || '}', ?1, ?2, ?3, ?4, ?5, "
                "150000000, 180000000, 1000000, 0, 1)",
                -1, &st, nullptr);
            for (const auto& [item, measure] : items) {
                // Reset before rebinding, so the statement steps again for the next pair. The
                // bound strings outlive each step, so SQLITE_STATIC is enough.
                sqlite3_reset(st);
                sqlite3_bind_text(st, 1, f.child.c_str(), -1, SQLITE_STATIC);
                sqlite3_bind_text(st, 2, f.cg.c_str(), -1, SQLITE_STATIC);
                sqlite3_bind_text(st, 3, item.c_str(), -1, SQLITE_STATIC);
                sqlite3_bind_text(st, 4, f.currency.c_str(), -1, SQLITE_STATIC);
                sqlite3_bind_text(st, 5, measure.c_str(), -1, SQLITE_STATIC);
                sqlite3_step(st);
            }
            sqlite3_finalize(st);
            sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        });
    sqlite3_close_v2(db);
}

// Times the service call, the parse of the answer bag and the opening of its Rows recordset.
void BM_ReadPriceList(benchmark::State& state) {
    auto conn = pelta::bll::Connection::open(fixture().path, "admin");
    bench::timed(state, g_read, rows(), {}, [&] {
        pelta::PropertyBag request;
        request.writeProperty("ID", pelta::Variant(fixture().parent));
        pelta::Bytes response;
        if (!conn->call("GetNomPriceListsDetails", request.contents(), response))
            state.SkipWithError("call failed");
        auto bag = pelta::PropertyBag::fromContents(response);
        // Null when Rows holds no recordset. That case is caught by the check below.
        auto* rs = pelta::query<pelta::Recordset>(bag->readProperty("Rows").object());
        // The parent holds one price per item, and the demo has rows() items, so any other count
        // means the read went wrong.
        if (!rs || rs->recordCount() != rows()) state.SkipWithError("wrong row count");
        benchmark::DoNotOptimize(rs);
    });
}

// The list's own rows through the SQLite library, every column read.
void BM_BareReadRows(benchmark::State& state) {
    const Fixture& f = fixture();
    sqlite3* db = bench::openSqlite(fixture().path);
    // Prepares, binds, steps and finalizes each time, as the service must do.
    bench::timed(state, g_bareRead, rows(), {}, [&] {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "SELECT * FROM nom_prices WHERE PlType_ID = ?1 AND Cg_ID = ?2", -1,
                           &st, nullptr);
        sqlite3_bind_text(st, 1, f.parentType.c_str(), -1, SQLITE_STATIC);
        sqlite3_bind_text(st, 2, f.cg.c_str(), -1, SQLITE_STATIC);
        int64_t sum = 0;
        // Known once the statement is prepared, before the first step.
        const int n = sqlite3_column_count(st);
        while (sqlite3_step(st) == SQLITE_ROW)
            for (int c = 0; c < n; ++c)
                sum += sqlite3_column_type(st, c) == SQLITE_TEXT ? sqlite3_column_bytes(st, c)
                                                                 : sqlite3_column_int64(st, c);
        sqlite3_finalize(st);
        benchmark::DoNotOptimize(sum);
    });
    sqlite3_close_v2(db);
}

// Each reference is registered, and so run, before the benchmark it is compared with. All four run
// three iterations.
BENCHMARK(BM_BareInserts)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_GenerateChild)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BareReadRows)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReadPriceList)->Unit(benchmark::kMillisecond)->Iterations(3);

void report(const char* what, const bench::Timing& t, const char* reference,
            const bench::Timing& ref) {
    // Prints nothing when either side did not run, for example when a filter left it out.
    if (t.wall <= 0 || ref.wall <= 0) return;
    // With a wall time of 2.0 s against a reference of 0.5 s, this prints 4.00x. The processor
    // ratio becomes 0 when the reference has no processor time.
    std::printf("%s %.3f s (cpu %.3f s) / %s %.3f s (cpu %.3f s): %.2fx wall, %.2fx cpu\n", what,
                t.wall, t.cpu, reference, ref.wall, ref.cpu, t.wall / ref.wall,
                ref.cpu > 0 ? t.cpu / ref.cpu : 0.0);
}

}  // namespace

int main(int argc, char** argv) {
    // As the program that shows the price list starts.
    pelta::startWithHugePages(argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // Makes or checks the database before any benchmark starts.
    fixture();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Printed after Shutdown, once every Timing has been filled.
    report("child generated", g_generate, "bare SQLite inserts of the same rows", g_inserts);
    report("price list read through bag bytes", g_read, "bare SQLite read of its rows", g_bareRead);
    return 0;
}

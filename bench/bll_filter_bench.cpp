// The items list narrowed by the extended filter (a dimension value and a
// store) over a catalogue of a million items, end to end as the list asks
// for it (the filter's bag in the request bytes, the response bag opened,
// the recordset taken), against the bare SQLite query of the same columns
// and the same condition stepping every column, measured in the same run.
//
// The catalogue is the items benchmarks' (made by their generator when
// missing), copied once into PELTA_FILTER_BENCH_DB (else the temporary
// folder's pelta_filter_bench_1m.db), since opening a database through the
// service brings its schema up to date and the original is left as it is.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <filesystem>

#include "bench/bench_support.h"
#include "bll/service.h"
#include "items_catalogue.h"
#include "platform/data/propertybag.h"
#include "platform/data/recordset.h"

namespace {

const std::string& copyPath() {
    static const std::string path = [] {
        const char* given = std::getenv("PELTA_FILTER_BENCH_DB");
        std::string p =
            given ? given
                  : (std::filesystem::temp_directory_path() / "pelta_filter_bench_1m.db").string();
        if (!std::filesystem::exists(p)) {
            const std::string& source = benchitems::databasePath();
            std::fprintf(stderr, "copying %s to %s ...\n", source.c_str(), p.c_str());
            std::filesystem::copy_file(source, p);
        }
        return p;
    }();
    return path;
}

struct Condition {
    std::string dimValue, store;
    int64_t rows = -1;  // what the bare query finds; the service must find as many
};

Condition& condition() {
    static Condition c = [] {
        Condition out;
        sqlite3* db = nullptr;
        sqlite3_open_v2(copyPath().c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
        auto text = [&](const char* sql) {
            sqlite3_stmt* st = nullptr;
            sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
            std::string v;
            if (sqlite3_step(st) == SQLITE_ROW)
                v = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
            sqlite3_finalize(st);
            return v;
        };
        out.dimValue = text(
            "SELECT DimValue_ID FROM nom_items WHERE DimValue_ID IS NOT NULL "
            "GROUP BY DimValue_ID ORDER BY COUNT(*) DESC LIMIT 1");
        out.store = text("SELECT Store_ID FROM nom_storesaldo LIMIT 1");
        sqlite3_close_v2(db);
        return out;
    }();
    return c;
}

// The list's columns under the condition the service builds for the two
// parameters: the value as the item's group or among its dimension values,
// and a balance in the store.
constexpr const char* kBareQuery =
    "SELECT i.ID, i.Code, i.Name, i.Name2, i.BarCodes, i.BarPrefixes, i.BarMeasures, "
    "i.SupplCodes, i.SupplMeasures, i.Categories, i.ItmType_ID, t.Name AS ItemTypeName, "
    "v.Name AS DimValueName, i.DefCurrency_ID, i.Measure_ID, m.Code AS DefMeasureCode, "
    "sm.Code AS SecMeasureCode, i.IsVat, i.IsVatAllowed, i.Vat, i.BomCount, "
    "cc.Name AS ProjectName, i.IsActive, i.Note, i.CD, i.LD "
    "FROM nom_items i "
    "LEFT JOIN nom_itemtypes t ON t.ID = i.ItmType_ID "
    "LEFT JOIN nom_dimvalues v ON v.ID = i.DimValue_ID "
    "LEFT JOIN nom_measures m ON m.ID = i.Measure_ID "
    "LEFT JOIN nom_measures sm ON sm.ID = i.SecMeasure_ID "
    "LEFT JOIN nom_costcenters cc ON cc.ID = i.ProjectCC_ID "
    "WHERE (IFNULL(i.DimValue_ID IN (?1), 0) OR EXISTS (SELECT 1 FROM nom_itemsdimvalues d "
    "WHERE d.Itm_ID = i.ID AND d.ListValue_ID IN (?1))) AND EXISTS (SELECT 1 FROM "
    "nom_storesaldo s WHERE s.Itm_ID = i.ID AND s.Store_ID IN (?2)) ORDER BY i.Code";

double g_serviceSeconds = 0, g_bareSeconds = 0;
// The same in this process's processor time: fairer on a machine others load.
double g_serviceCpu = 0, g_bareCpu = 0;

void BM_BareSqliteSameCondition(benchmark::State& state) {
    Condition& c = condition();
    sqlite3* db = nullptr;
    sqlite3_open_v2(copyPath().c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    bench::timed(
        state, g_bareSeconds, 0, {},
        [&] {
            sqlite3_stmt* st = nullptr;
            sqlite3_prepare_v2(db, kBareQuery, -1, &st, nullptr);
            sqlite3_bind_text(st, 1, c.dimValue.c_str(), -1, SQLITE_STATIC);
            sqlite3_bind_text(st, 2, c.store.c_str(), -1, SQLITE_STATIC);
            int64_t sum = 0;
            const int64_t rows = bench::readAllRows(st, sum);
            sqlite3_finalize(st);
            c.rows = rows;
            state.counters["rows"] = static_cast<double>(rows);
            benchmark::DoNotOptimize(sum);
        },
        &g_bareCpu);
    sqlite3_close_v2(db);
}

void BM_ServiceFilteredItemsList(benchmark::State& state) {
    const Condition& c = condition();
    auto conn = pelta::bll::Connection::open(copyPath(), "admin");
    bench::timed(
        state, g_serviceSeconds, 0, {},
        [&] {
            pelta::PropertyBag filter;
            filter.writeProperty("Dimensions", pelta::Variant(c.dimValue));
            filter.writeProperty("Store", pelta::Variant(c.store));
            pelta::PropertyBag request;
            request.writeProperty("Sets", pelta::Variant("List"));
            request.writeProperty("Filter", pelta::Variant(filter.contents()));
            pelta::Bytes response;
            if (!conn->call("GetNomItems", request.contents(), response))
                state.SkipWithError("call failed");
            auto bag = pelta::PropertyBag::fromContents(response);
            pelta::Variant list = bag->readProperty("List");
            auto* rs = pelta::query<pelta::Recordset>(list.object());
            if (!rs || (c.rows >= 0 && rs->recordCount() != c.rows))
                state.SkipWithError("the service found other rows than the bare query");
            if (rs) state.counters["rows"] = static_cast<double>(rs->recordCount());
            benchmark::DoNotOptimize(rs);
        },
        &g_serviceCpu);
}

BENCHMARK(BM_BareSqliteSameCondition)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ServiceFilteredItemsList)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // Brought up to date once, before anything is measured.
    pelta::bll::Connection::open(copyPath(), "admin");
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_bareSeconds > 0 && g_serviceSeconds > 0)
        std::printf(
            "filtered items list through the service / bare SQLite query: %.2fx by the "
            "clock (%.3f s / %.3f s)\n",
            g_serviceSeconds / g_bareSeconds, g_serviceSeconds, g_bareSeconds);
    if (g_bareCpu > 0 && g_serviceCpu > 0)
        std::printf("the same in processor time: %.2fx (%.3f s / %.3f s)\n",
                    g_serviceCpu / g_bareCpu, g_serviceCpu, g_bareCpu);
    return 0;
}

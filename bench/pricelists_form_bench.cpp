// The price list form over a price list of 100,000 rows (PELTA_BENCH_ROWS):
// the price list opened in the form (its first rows read and the grids
// filled, with the computed columns of the rows a screen shows, 50); the
// same with the rest of its rows read as the host asks for them once the
// first are drawn; a group coefficient changed, every row taking the
// coefficients in force again, and those computed columns asked again; and
// the service's answer of every row alone. The reference, measured in the same run, is SQLite
// reading the price list's rows; each figure is printed beside its goal.
// PELTA_PRICELISTS_FORM_BENCH_DB names a database kept between runs.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>

#include "bench/bench_support.h"
#include "bench/demo_database.h"
#include "bll/demo/demo.h"
#include "bll/operations/pricelists.h"
#include "bll/service.h"
#include "bll/store/database.h"
#include "framework/form_extender.h"
#include "framework/framework.h"
#include "framework/grid_extender.h"
#include "framework/services.h"
#include "framework/user_agent.h"
#include "library/frame/mdClassFactory.h"
#include "library/pricelists/frmPriceListsDetails.h"
#include "platform/data/propertybag.h"
#include "platform/data/recordset.h"
#include "platform/system/huge_pages.h"

namespace {

int64_t rows() {
    static const int64_t n = [] {
        const char* e = std::getenv("PELTA_BENCH_ROWS");
        return e ? std::max<int64_t>(1, std::atoll(e)) : int64_t{100000};
    }();
    return n;
}

constexpr auto* text = &bench::firstText;

struct Fixture {
    std::string path, head, type, cg, parentType;
};

// The demo with as many items as rows; the first supplier's delivery prices
// for every one of them, and its dealers' price list generated from them.
const Fixture& fixture() {
    static const Fixture* f = [] {
        auto* x = new Fixture;
        // A database kept between runs (PELTA_PRICELISTS_FORM_BENCH_DB) is made once and
        // reused while it holds as many items as rows.
        const bench::DemoDatabase demo = bench::priceListsDemo(
            "PELTA_PRICELISTS_FORM_BENCH_DB", "pelta_pricelists_form_bench_", rows());
        x->path = demo.path;
        const bool ready = demo.reused;
        std::string parent, currency;
        std::string& parentType = x->parentType;
        {
            auto db = pelta::bll::openDatabase(x->path);
            parent = text(*db,
                          "SELECT h.ID FROM nom_pricelists h JOIN nom_pricelisttypes t ON t.ID = "
                          "h.PriceListType_ID JOIN nom_contragents c ON c.ID = h.Cg_ID WHERE "
                          "t.Name = 'Доставни цени' ORDER BY c.Code LIMIT 1");
            parentType = text(
                *db, "SELECT PriceListType_ID FROM nom_pricelists WHERE ID = '" + parent + "'");
            x->cg = text(*db, "SELECT Cg_ID FROM nom_pricelists WHERE ID = '" + parent + "'");
            x->type = text(*db, "SELECT ID FROM nom_pricelisttypes WHERE Name = 'Дилъри'");
            currency = text(*db, "SELECT Value FROM sys_settings WHERE Name = 'DefCurrency_ID'");
            pelta::bll::Transaction tx(*db, true);
            auto st = db->prepare(
                "INSERT INTO nom_prices (ID, PlType_ID, Cg_ID, Itm_ID, Currency_ID, Measure_ID, "
                "BasePrice, BasePriceWithVat, Rate, IsVat) SELECT '{' || substr(k, 1, 8) || '-' "
                "|| substr(k, 9, 4) || '-' || substr(k, 13, 4) || '-' || substr(k, 17, 4) || '-' "
                "|| substr(k, 21, 12) || '}', ?1, ?2, i.ID, ?3, i.Measure_ID, 100000000 + "
                "(i.rowid % 997) * 1000000, 120000000 + (i.rowid % 997) * 1200000, 1000000, 0 "
                "FROM (SELECT ID, Measure_ID, rowid, upper(hex(randomblob(16))) AS k FROM "
                "nom_items) i WHERE NOT EXISTS (SELECT 1 FROM nom_prices p WHERE p.PlType_ID = ?1 "
                "AND p.Cg_ID = ?2 AND p.Itm_ID = i.ID)");
            st->bindText(1, parentType);
            st->bindText(2, x->cg);
            st->bindText(3, currency);
            st->step();
            st.reset();
            tx.commit();
        }
        if (!ready) {
            auto conn = pelta::bll::Connection::open(x->path, "admin");
            pelta::PropertyBag request;
            request.writeProperty("ID", pelta::Variant(parent));
            request.writeProperty("PriceListType", pelta::Variant(x->type));
            request.writeProperty("Type", pelta::Variant(2));
            pelta::Bytes response;
            conn->call("GenerNomPriceListsChildren", request.contents(), response);
        }
        auto db = pelta::bll::openDatabase(x->path);
        x->head = text(*db, "SELECT ID FROM nom_pricelists WHERE PriceListType_ID = '" + x->type +
                                "' AND Cg_ID = '" + x->cg + "'");
        return x;
    }();
    return *f;
}

struct Host {
    Host() {
        pelta::fw::registerFramework();
        pelta::fw::services()->setUserAgent(pelta::makeRef<pelta::fw::ScriptedUserAgent>());
        PeltaNom15::ResetFrameworkServices();
        connection = pelta::bll::Connection::open(fixture().path, "admin");
        site = pelta::makeRef<pelta::fw::ClientSite>(connection);
        form = pelta::makeRef<PeltaNom15::frmPriceListsDetails>();
        if (!form->Init(site.get()) || !form->ShowDetail(fixture().head)) form.reset();
    }
    pelta::Ref<pelta::bll::Connection> connection;
    pelta::Ref<pelta::fw::ClientSite> site;
    pelta::Ref<PeltaNom15::frmPriceListsDetails> form;
};

bench::Timing g_read, g_whole, g_recompute, g_bareRead, g_bareShown, g_service, g_serviceOne;

// The computed columns of the rows a screen shows; counts the non-empty.
int64_t askShown(pelta::fw::GridExtender& prices) {
    int64_t sum = 0;
    auto shown = prices.view();
    shown->moveFirst();
    for (int n = 0; n < 50 && !shown->eof(); ++n, shown->moveNext())
        for (const char* column :
             {"DiffSum", "DiffPrc", "FinalPrice", "FinalPriceWithVat", "CurrentDiffSum",
              "CurrentDiffPrc", "ParentDiffSum", "ParentDiffPrc"})
            sum += prices.cellValue(shown->bookmark(), column).isNull() ? 0 : 1;
    return sum;
}

// The price list opened again in the form that shows it: its first rows
// read, taken and shown; with `whole`, the rest read after them.
void readIntoForm(benchmark::State& state, bench::Timing& timing, bool whole) {
    static Host host;
    if (!host.form) {
        state.SkipWithError("the form did not open the price list");
        return;
    }
    int64_t sum = 0;
    bench::timed(state, timing, rows(), {}, [&] {
        if (!host.form->ShowDetail(fixture().head)) state.SkipWithError("the form refused");
        auto* prices = dynamic_cast<pelta::fw::GridExtender*>(host.form->RowsGrid());
        if (!prices || prices->moreRows() != (rows() > 100)) {
            state.SkipWithError("the price list did not open with its first rows");
            return;
        }
        sum += askShown(*prices);
        if (whole) prices->completeRows();
        if (whole && prices->rowCount() != rows())
            state.SkipWithError("the price list is not as made");
    });
    // Opened and left as it was, the price list is not changed.
    auto* form = dynamic_cast<pelta::fw::FormExtender*>(host.form->FormExtender());
    if (!form || form->isModified()) state.SkipWithError("the price list opened changed");
    benchmark::DoNotOptimize(sum);
}

void BM_ReadIntoForm(benchmark::State& state) {
    readIntoForm(state, g_read, false);
}

void BM_ReadWholeIntoForm(benchmark::State& state) {
    readIntoForm(state, g_whole, true);
}

void BM_RecomputeAfterGroupChange(benchmark::State& state) {
    static Host host;
    if (!host.form) {
        state.SkipWithError("the form did not open the price list");
        return;
    }
    auto* values = dynamic_cast<pelta::fw::GridExtender*>(host.form->DimValuesGrid());
    auto* prices = dynamic_cast<pelta::fw::GridExtender*>(host.form->RowsGrid());
    // The rest of the rows, as the host asks for them once the first are drawn.
    if (prices) prices->completeRows();
    if (!values || !prices || values->rowCount() == 0 || prices->rowCount() != rows()) {
        state.SkipWithError("the price list is not as made");
        return;
    }
    int markup = 20;
    int64_t sum = 0;
    bench::timed(state, g_recompute, rows(), {}, [&] {
        auto first = values->view();
        first->moveFirst();
        values->SetCurrentBookmark(first->bookmark());
        markup = markup == 20 ? 25 : 20;
        values->editCell("CoefficientA", pelta::Variant(markup));
        values->commitRow();
        sum += askShown(*prices);
    });
    benchmark::DoNotOptimize(sum);
}

// The service's answer alone: the price list read and written into bytes,
// as the form asks for it when it opens a price list again.
void serviceRead(benchmark::State& state, bench::Timing& timing) {
    auto conn = pelta::bll::Connection::open(fixture().path, "admin");
    pelta::PropertyBag request;
    request.writeProperty("ID", pelta::Variant(fixture().head));
    int64_t size = 0;
    bench::timed(state, timing, rows(), {}, [&] {
        pelta::Bytes response;
        conn->call("GetNomPriceListsDetails", request.contents(), response);
        size += static_cast<int64_t>(response.size());
    });
    benchmark::DoNotOptimize(size);
}

void BM_ServiceRead(benchmark::State& state) {
    serviceRead(state, g_service);
}

// The same answer read on one connection, as a price list under the size
// that is read in two parts is: what the second part saves.
void BM_ServiceReadOnOneConnection(benchmark::State& state) {
    pelta::bll::setPriceListPartsFrom(std::numeric_limits<int64_t>::max());
    serviceRead(state, g_serviceOne);
    pelta::bll::setPriceListPartsFrom(20000);
}

// The price list's rows through the SQLite library, every column read.
void BM_BareReadRows(benchmark::State& state) {
    const Fixture& f = fixture();
    sqlite3* db = bench::openSqlite(f.path);
    bench::timed(state, g_bareRead, rows(), {}, [&] {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "SELECT * FROM nom_prices WHERE PlType_ID = ?1 AND Cg_ID = ?2", -1,
                           &st, nullptr);
        sqlite3_bind_text(st, 1, f.type.c_str(), -1, SQLITE_STATIC);
        sqlite3_bind_text(st, 2, f.cg.c_str(), -1, SQLITE_STATIC);
        int64_t sum = 0;
        if (bench::readAllRows(st, sum) != rows()) state.SkipWithError("wrong row count");
        sqlite3_finalize(st);
        benchmark::DoNotOptimize(sum);
    });
    sqlite3_close_v2(db);
}

// A second reference: the rows as the form shows them through the SQLite
// library, each statement stepped whole, every column read: the price
// list's rows with their products, every product's barcodes, the delivery
// prices and the parent's prices (here the same type) and the products'
// measures.
void BM_BareReadShownRows(benchmark::State& state) {
    const Fixture& f = fixture();
    sqlite3* db = bench::openSqlite(f.path);
    const char* statements[] = {
        "SELECT p.*, i.Code, i.Name, i.Vat, i.VatPriceScale, i.DimValue_ID, i.Measure_ID, "
        "i.DutyTariffPrc FROM nom_prices p JOIN nom_items i INDEXED BY ix_nom_items_rows ON i.ID "
        "= p.Itm_ID WHERE p.PlType_ID = ?1 AND p.Cg_ID = ?2 ORDER BY p.Itm_ID, p.Measure_ID",
        "SELECT Itm_ID, BarCode FROM nom_itemsbarcodes ORDER BY Itm_ID, IsDef DESC NULLS LAST, "
        "BarCode",
        "SELECT Itm_ID, Measure_ID, BasePrice, Rate, Currency_ID FROM nom_prices WHERE PlType_ID "
        "= ?3 ORDER BY Itm_ID, Measure_ID, LD DESC NULLS LAST, ID",
        "SELECT Itm_ID, Measure_ID, BasePrice, Rate, BasePriceWithVat, Currency_ID FROM "
        "nom_prices WHERE PlType_ID = ?3 AND Cg_ID = ?2 ORDER BY Itm_ID, Measure_ID, ID",
        "SELECT ID, Measure_ID, 1000000 FROM nom_items INDEXED BY ix_nom_items_rows UNION ALL "
        "SELECT Itm_ID, Measure_ID, Ratio FROM nom_itemsmeasures"};
    bench::timed(state, g_bareShown, rows(), {}, [&] {
        int64_t sum = 0, shown = -1;
        for (const char* sql : statements) {
            sqlite3_stmt* st = nullptr;
            sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
            for (int p = 1; p <= sqlite3_bind_parameter_count(st); ++p) {
                const std::string& value = p == 1 ? f.type : p == 2 ? f.cg : f.parentType;
                sqlite3_bind_text(st, p, value.c_str(), -1, SQLITE_STATIC);
            }
            const int64_t n = bench::readAllRows(st, sum);
            if (shown < 0) shown = n;
            sqlite3_finalize(st);
        }
        if (shown != rows()) state.SkipWithError("wrong row count");
        benchmark::DoNotOptimize(sum);
    });
    sqlite3_close_v2(db);
}

BENCHMARK(BM_BareReadRows)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_BareReadShownRows)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ServiceRead)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ServiceReadOnOneConnection)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ReadIntoForm)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ReadWholeIntoForm)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_RecomputeAfterGroupChange)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    // As the program that shows the price list starts.
    pelta::startWithHugePages(argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    fixture();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const bench::Timing& ref = g_bareRead;
    if (ref.cpu > 0)
        std::printf("bare SQLite read of the rows: %.3f s (cpu %.3f s)\n", ref.wall, ref.cpu);
    if (ref.cpu > 0 && g_read.cpu > 0)
        std::printf(
            "opened in the form with its first rows: %.3f s (cpu %.3f s): %.2fx wall, %.2fx cpu "
            "of the bare read (goal: at most 3x and under 1 s)\n",
            g_read.wall, g_read.cpu, g_read.wall / ref.wall, g_read.cpu / ref.cpu);
    if (ref.cpu > 0 && g_whole.cpu > 0)
        std::printf(
            "opened and the rest of the rows read after the first: %.3f s (cpu %.3f s): %.2fx "
            "wall of the bare read\n",
            g_whole.wall, g_whole.cpu, g_whole.wall / ref.wall);
    if (g_bareShown.cpu > 0 && g_whole.cpu > 0)
        std::printf(
            "bare SQLite read of the rows as shown (with their products, barcodes, deliveries, "
            "parent prices and measures): %.3f s; the form's whole read is %.2fx wall of it\n",
            g_bareShown.wall, g_whole.wall / g_bareShown.wall);
    if (ref.cpu > 0 && g_service.cpu > 0)
        std::printf(
            "of which the service's answer: %.3f s (cpu %.3f s): %.2fx cpu of the bare read\n",
            g_service.wall, g_service.cpu, g_service.cpu / ref.cpu);
    if (g_serviceOne.cpu > 0 && g_service.cpu > 0)
        std::printf(
            "the service's answer on one connection: %.3f s (cpu %.3f s); in two parts at once "
            "%.3f s (cpu %.3f s)\n",
            g_serviceOne.wall, g_serviceOne.cpu, g_service.wall, g_service.cpu);
    if (ref.cpu > 0 && g_recompute.cpu > 0)
        std::printf(
            "recompute after a group coefficient change: %.1f ms (cpu %.1f ms): %.2fx cpu of the "
            "bare read (goal: under 300 ms)\n",
            g_recompute.wall * 1000, g_recompute.cpu * 1000, g_recompute.cpu / ref.cpu);
    return 0;
}

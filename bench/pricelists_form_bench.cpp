// The price list form over a list of 100,000 rows (PELTA_BENCH_ROWS) formed
// on its parent: opening it; a group's coefficient changed, the coefficients
// in force taken by every row and the page on screen recomputed; and the
// full recompute, every computed column of every row worked out again, as
// sorting or copying them needs. The reference, measured in the same run, is the bare SQLite
// read of the list's rows. PELTA_PRICELISTS_FORM_BENCH_DB names a database
// kept between runs (made when missing or of another number of rows).
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "bench/bench_support.h"
#include "bll/demo/demo.h"
#include "bll/service.h"
#include "bll/store/database.h"
#include "framework/extenders.h"
#include "framework/form_extender.h"
#include "framework/framework.h"
#include "framework/grid_extender.h"
#include "framework/record_deletion.h"
#include "framework/services.h"
#include "framework/user_agent.h"
#include "library/contracts/Constants.h"
#include "library/frame/mdClassFactory.h"
#include "library/pricelists/ctxPriceLists.h"
#include "library/pricelists/frmPriceListsDetails.h"
#include "platform/data/propertybag.h"
#include "platform/data/recordset.h"

namespace {

int64_t rows() {
    static const int64_t n = [] {
        const char* e = std::getenv("PELTA_BENCH_ROWS");
        return e ? std::max<int64_t>(1, std::atoll(e)) : int64_t{100000};
    }();
    return n;
}

// The computed columns of the form's rows grid.
const char* const kComputed[] = {"DiffSum",           "DiffPrc",        "FinalPrice",
                                 "FinalPriceWithVat", "CurrentDiffSum", "CurrentDiffPrc",
                                 "ParentDiffSum",     "ParentDiffPrc",  "AvgPriceShown"};

struct Fixture {
    std::string path, type, cg, supplier;
};

std::string text(pelta::bll::Database& db, const std::string& sql) {
    auto st = db.prepare(sql);
    return st->step() && !st->isNull(0) ? std::string(st->text(0)) : std::string();
}

// The demo with as many items as rows; the first supplier's delivery price
// list prices every one, and its dealers' price list, formed on it with 20%
// up to the next ten stotinki, is generated from it.
const Fixture& fixture() {
    static const Fixture* f = [] {
        auto* x = new Fixture;
        const char* kept = std::getenv("PELTA_PRICELISTS_FORM_BENCH_DB");
        x->path = kept ? std::string(kept)
                       : (std::filesystem::temp_directory_path() /
                          ("pelta_pricelists_form_bench_" + std::to_string(::getpid()) + ".db"))
                             .string();
        bool ready = false;
        if (kept && std::filesystem::exists(x->path)) {
            auto db = pelta::bll::openDatabase(x->path);
            ready = text(*db, "SELECT COUNT(*) FROM nom_items") == std::to_string(rows());
            db.reset();
            if (!ready)
                for (const char* suffix : {"", "-wal", "-shm"})
                    std::filesystem::remove(x->path + suffix);
        }
        if (!ready) {
            pelta::bll::DemoOptions o;
            o.items = static_cast<int>(rows());
            o.priceLists = true;
            pelta::bll::createDemoDatabase(x->path, o);
        }
        auto db = pelta::bll::openDatabase(x->path);
        const std::string parent =
            text(*db,
                 "SELECT h.ID FROM nom_pricelists h JOIN nom_pricelisttypes t ON t.ID = "
                 "h.PriceListType_ID JOIN nom_contragents c ON c.ID = h.Cg_ID WHERE "
                 "t.Name = 'Доставни цени' ORDER BY c.Code LIMIT 1");
        x->cg = text(*db, "SELECT Cg_ID FROM nom_pricelists WHERE ID = '" + parent + "'");
        x->supplier = text(*db, "SELECT Name FROM nom_contragents WHERE ID = '" + x->cg + "'");
        x->type = text(*db, "SELECT ID FROM nom_pricelisttypes WHERE Name = 'Дилъри'");
        const std::string parentType =
            text(*db, "SELECT PriceListType_ID FROM nom_pricelists WHERE ID = '" + parent + "'");
        const std::string currency =
            text(*db, "SELECT Value FROM sys_settings WHERE Name = 'DefCurrency_ID'");
        const bool generated =
            text(*db, "SELECT COUNT(*) FROM nom_prices WHERE PlType_ID = '" + x->type +
                          "' AND Cg_ID = '" + x->cg + "'") == std::to_string(rows());
        if (!generated) {
            pelta::bll::Transaction tx(*db, true);
            auto st = db->prepare(
                "INSERT INTO nom_prices (ID, PlType_ID, Cg_ID, Itm_ID, Currency_ID, Measure_ID, "
                "BasePrice, BasePriceWithVat, Rate, IsVat) SELECT '{' || substr(k, 1, 8) || '-' "
                "|| substr(k, 9, 4) || '-' || substr(k, 13, 4) || '-' || substr(k, 17, 4) || '-' "
                "|| substr(k, 21, 12) || '}', ?1, ?2, i.ID, ?3, i.Measure_ID, 100000000 + "
                "(i.rowid % 997) * 1000000, 120000000 + (i.rowid % 997) * 1200000, 1000000, 0 "
                "FROM (SELECT ID, Measure_ID, rowid, upper(hex(randomblob(16))) AS k FROM "
                "nom_items) i WHERE NOT EXISTS (SELECT 1 FROM nom_prices p WHERE p.PlType_ID = "
                "?1 AND p.Cg_ID = ?2 AND p.Itm_ID = i.ID)");
            st->bindText(1, parentType);
            st->bindText(2, x->cg);
            st->bindText(3, currency);
            st->step();
            st.reset();
            tx.commit();
            db.reset();
            auto conn = pelta::bll::Connection::open(x->path, "admin");
            pelta::PropertyBag request;
            request.writeProperty("ID", pelta::Variant(parent));
            request.writeProperty("PriceListType", pelta::Variant(x->type));
            request.writeProperty("Type", pelta::Variant(2));
            pelta::Bytes response;
            conn->call("GenerNomPriceListsChildren", request.contents(), response);
        }
        if (!kept)
            std::atexit([] {
                for (const char* suffix : {"", "-wal", "-shm"})
                    std::filesystem::remove(fixture().path + suffix);
            });
        return x;
    }();
    return *f;
}

// The framework and a connection, as the host sets them up once.
struct Host {
    Host() {
        pelta::fw::registerFramework();
        pelta::fw::services()->setUserAgent(pelta::makeRef<pelta::fw::ScriptedUserAgent>());
        PeltaNom15::ResetFrameworkServices();
        connection = pelta::bll::Connection::open(fixture().path, "admin");
        site = pelta::makeRef<pelta::fw::ClientSite>(connection);
    }
    pelta::Ref<pelta::bll::Connection> connection;
    pelta::Ref<pelta::fw::ClientSite> site;
};

Host& host() {
    static Host h;
    return h;
}

// The list of price lists and the dealers' price list opened from it.
struct Opened {
    pelta::Ref<PeltaNom15::ctxPriceLists> list;
    pelta::Ref<PeltaNom15::frmPriceListsDetails> details;
    pelta::fw::GridExtender* rows() const {
        return dynamic_cast<pelta::fw::GridExtender*>(details->RowsGrid());
    }
};

Opened open() {
    Opened o;
    o.list = pelta::makeRef<PeltaNom15::ctxPriceLists>();
    if (!o.list->InitClientSite(host().site.get()) || !o.list->FormExtender()->Refresh()) return {};
    dynamic_cast<pelta::fw::TreeExtender*>(o.list->Tree())->SelectNode("#1");
    auto* g = dynamic_cast<pelta::fw::GridExtender*>(o.list->GridExtender());
    auto view = g->view();
    for (view->moveFirst(); !view->eof(); view->moveNext())
        if (view->value("Name").toString() == "Дилъри" &&
            view->value("CgName").toString() == fixture().supplier)
            break;
    if (view->eof() || !g->SetCurrentBookmark(view->bookmark())) return {};
    o.list->FormExtender()->Execute(PeltaNom15::kCmdOpen);
    auto found = pelta::fw::services()->RecordDeletion()->FindDetailForm(o.list->FormExtender());
    o.details = pelta::Ref<PeltaNom15::frmPriceListsDetails>(
        pelta::query<PeltaNom15::frmPriceListsDetails>(found.get()));
    return o;
}

void close(Opened& o) {
    if (o.details) {
        bool cancel = false;
        o.details->QueryTerminate(cancel);
        o.details->Terminate();
    }
    if (o.list) {
        bool cancel = false;
        o.list->QueryTerminate(cancel);
        o.list->Terminate();
    }
    o = {};
}

// Every computed column of every row, as the grid reads it.
int64_t computeAll(pelta::fw::GridExtender& grid) {
    int64_t filled = 0;
    auto view = grid.view();
    for (view->moveFirst(); !view->eof(); view->moveNext()) {
        const pelta::Variant bookmark = view->bookmark();
        for (const char* column : kComputed) {
            benchmark::DoNotOptimize(grid.cellValue(bookmark, column));
            ++filled;
        }
    }
    return filled;
}

bench::Timing g_open, g_recompute, g_firstPage, g_bare;

void BM_OpenForm(benchmark::State& state) {
    bench::timed(state, g_open, rows(), {}, [&] {
        Opened o = open();
        if (!o.details || o.rows()->Rows()->recordCount() != rows())
            state.SkipWithError("the price list did not open with every row");
        state.PauseTiming();
        close(o);
        state.ResumeTiming();
    });
}

// A group's coefficient changed in the form: every row takes the
// coefficients in force and every computed column is worked out again.
void BM_RecomputeAfterGroupCoefficient(benchmark::State& state) {
    Opened o = open();
    if (!o.details) {
        state.SkipWithError("the price list did not open");
        return;
    }
    auto* values = dynamic_cast<pelta::fw::GridExtender*>(o.details->DimValuesGrid());
    if (!values || !values->view() || values->view()->recordCount() == 0) {
        state.SkipWithError("the price list has no group coefficients");
        return;
    }
    int percent = 20;
    int64_t filled = 0;
    bench::timed(state, g_recompute, rows(), {}, [&] {
        percent = percent == 20 ? 30 : 20;
        values->SetCurrentBookmark(values->view()->bookmark());
        values->editCell("CoefficientA", pelta::Variant(percent));
        values->commitRow();
        filled = computeAll(*o.rows());
    });
    if (filled != rows() * static_cast<int64_t>(std::size(kComputed)))
        state.SkipWithError("not every cell was computed");
    close(o);
}

// What the person waits for after changing a group's coefficient: every row
// takes the coefficients in force and the computed columns of the rows on
// screen (the first 100) are worked out again.
void BM_FirstPageAfterGroupCoefficient(benchmark::State& state) {
    Opened o = open();
    if (!o.details) {
        state.SkipWithError("the price list did not open");
        return;
    }
    auto* values = dynamic_cast<pelta::fw::GridExtender*>(o.details->DimValuesGrid());
    if (!values || !values->view() || values->view()->recordCount() == 0) {
        state.SkipWithError("the price list has no group coefficients");
        return;
    }
    int percent = 20;
    bench::timed(state, g_firstPage, 0, {}, [&] {
        percent = percent == 20 ? 30 : 20;
        values->SetCurrentBookmark(values->view()->bookmark());
        values->editCell("CoefficientA", pelta::Variant(percent));
        values->commitRow();
        for (const auto& bookmark : o.rows()->visibleBookmarks(0, 100))
            for (const char* column : kComputed)
                benchmark::DoNotOptimize(o.rows()->cellValue(bookmark, column));
    });
    close(o);
}

// The list's own rows through the SQLite library, every column read.
void BM_BareReadRows(benchmark::State& state) {
    const Fixture& f = fixture();
    sqlite3* db = bench::openSqlite(f.path);
    bench::timed(state, g_bare, rows(), {}, [&] {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "SELECT * FROM nom_prices WHERE PlType_ID = ?1 AND Cg_ID = ?2", -1,
                           &st, nullptr);
        sqlite3_bind_text(st, 1, f.type.c_str(), -1, SQLITE_STATIC);
        sqlite3_bind_text(st, 2, f.cg.c_str(), -1, SQLITE_STATIC);
        int64_t sum = 0;
        const int64_t n = bench::readAllRows(st, sum);
        sqlite3_finalize(st);
        if (n != rows()) state.SkipWithError("the dealers' price list lacks rows");
        benchmark::DoNotOptimize(sum);
    });
    sqlite3_close_v2(db);
}

BENCHMARK(BM_BareReadRows)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OpenForm)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FirstPageAfterGroupCoefficient)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RecomputeAfterGroupCoefficient)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    fixture();
    host();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_bare.wall > 0 && g_open.wall > 0)
        std::printf(
            "opening the form %.3f s (cpu %.3f s) / bare SQLite read of its rows %.3f s (cpu "
            "%.3f s): %.2fx wall, %.2fx cpu\n",
            g_open.wall, g_open.cpu, g_bare.wall, g_bare.cpu, g_open.wall / g_bare.wall,
            g_bare.cpu > 0 ? g_open.cpu / g_bare.cpu : 0.0);
    if (g_firstPage.wall > 0)
        std::printf("a group coefficient changed, the first page recomputed: %.3f s (cpu %.3f s)\n",
                    g_firstPage.wall, g_firstPage.cpu);
    if (g_recompute.wall > 0)
        std::printf("full recompute after a group coefficient: %.3f s (cpu %.3f s)\n",
                    g_recompute.wall, g_recompute.cpu);
    return 0;
}

// The items list over a catalogue of a million items (about two barcodes
// each, one price-list type priced for every item in two currencies and two
// measures, stock in one store, one discount schema), end to end as a host
// opens it: the service reads the rows and sets, they travel as bag bytes,
// the recordsets are opened, the grid is bound and the computed columns of
// the first 100 rows are filled (their prices, stock and discounts read for
// those rows); then, as a host asks once it drew that page, the rest of the
// list is read and bound. The time to the first page is told apart. It is opened afresh, and again
// while nothing it shows has changed (the service then hands out the rows it kept). The reference,
// measured in the same run, is SQLite stepping
// every column of the list's rows; beside it, those and every row of the
// per-item sets.
//
// The database is generated once into the temporary folder and reused
// (PELTA_ITEMS_BENCH_DB names another file).
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>

#include "bench/bench_support.h"
#include "bll/operations/operations.h"
#include "bll/service.h"
#include "bll/store/database.h"
#include "bll/store/list_snapshots.h"
#include "framework/extenders.h"
#include "framework/framework.h"
#include "framework/grid_extender.h"
#include "framework/services.h"
#include "framework/user_agent.h"
#include "items_catalogue.h"
#include "library/frame/mdClassFactory.h"
#include "library/items/ctxItems.h"
#include "platform/data/recordset.h"
#include "platform/system/huge_pages.h"

namespace {

using benchitems::databasePath;
using benchitems::kItems;

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// The framework and a connection, as the host sets them up once.
struct Host {
    Host() {
        pelta::fw::registerFramework();
        pelta::fw::services()->setUserAgent(pelta::makeRef<pelta::fw::ScriptedUserAgent>());
        PeltaNom15::ResetFrameworkServices();
        connection = pelta::bll::Connection::open(databasePath(), "admin");
        site = pelta::makeRef<pelta::fw::ClientSite>(connection);
    }
    pelta::Ref<pelta::bll::Connection> connection;
    pelta::Ref<pelta::fw::ClientSite> site;
};

Host& host() {
    static Host h;
    return h;
}

const std::vector<std::string>& computedColumns() {
    static const std::vector<std::string> columns = [] {
        std::vector<std::string> out;
        const auto list = pelta::makeRef<PeltaNom15::ctxItems>();
        for (const auto& c : list->Definition().Columns)
            if (c.Field.empty() || c.Field.rfind("Store", 0) == 0 || c.Field == "BasePrice" ||
                c.Field == "BasePriceWithVat" || c.Field == "MeasureCode" ||
                c.Field == "CurrencyCode" || c.Field == "Rate" || c.Field == "Discount")
                out.push_back(c.Key);
        return out;
    }();
    return columns;
}

// Seconds until the first page was drawn with its computed columns, last
// opening.
double g_firstPageSeconds = 0;

// Opens the list, fills the computed columns of the first 100 rows and, as
// a host does once it drew them, has the rest of the list read.
pelta::Ref<PeltaNom15::ctxItems> openList() {
    const auto t0 = Clock::now();
    auto list = pelta::makeRef<PeltaNom15::ctxItems>();
    if (!list->InitClientSite(host().site.get()) || !list->FormExtender()->Refresh()) return {};
    auto* grid = dynamic_cast<pelta::fw::GridExtender*>(list->GridExtender());
    int64_t filled = 0;
    // As a host draws a page: told first, then cell by cell.
    const auto page = grid->visibleBookmarks(0, 100);
    grid->prepareRows(page);
    for (const auto& bookmark : page) {
        for (const auto& column : computedColumns()) {
            benchmark::DoNotOptimize(grid->cellValue(bookmark, column));
            ++filled;
        }
        benchmark::DoNotOptimize(grid->formatRow(bookmark));
    }
    benchmark::DoNotOptimize(filled);
    g_firstPageSeconds = seconds(t0);
    grid->completeRows();
    return list;
}

void closeList(pelta::Ref<PeltaNom15::ctxItems>& list) {
    if (!list) return;
    bool cancel = false;
    list->QueryTerminate(cancel);
    list->Terminate();
    list.reset();
}

// One way of opening measured: its seconds and processor seconds, the
// process's peak and resident memory, its own (not the database file it
// maps) at its peak while the list opened and with the list open, and the
// seconds until its first page was drawn.
struct Opening {
    double seconds = 0, cpu = 0, firstPageSeconds = 0;
    long peakKb = 0, openKb = 0, anonPeakKb = 0, anonOpenKb = 0;
};
// The first opening, an opening of the list read before and unchanged since
// (the service hands out the rows it kept), and one after an item changed
// (the service reads that item and puts it in its place among the rows it
// kept).
Opening g_first, g_again, g_changed, g_many, g_partner, g_renamed;
double g_bareSeconds = 0;
// The same in processor time of the whole process, fairer on a loaded machine.
double g_bareCpu = 0;

// A line of /proc/self/status in kB ("VmHWM", "VmRSS"), or 0.
long statusKb(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(key) + ":";
    while (std::getline(status, line))
        if (line.rfind(prefix, 0) == 0) return std::atol(line.c_str() + prefix.size());
    return 0;
}

// Starts the peak of resident memory afresh, so that what generating the
// catalogue or an earlier opening took is not counted: memory the allocator
// keeps free is handed back first, else it would count as the list's.
bool resetPeak() {
    ::malloc_trim(0);
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.flush();
    return static_cast<bool>(clear);
}

// How the list is found when it is opened.
enum class Before {
    Nothing,
    Unchanged,
    AnItemChanged,
    ManyItemsChanged,
    APartnerSaved,
    ADirectionRenamed
};

// An item's name changed by another program, as a colleague saves it.
void changeAnItem(int n) {
    auto db = pelta::bll::openDatabase(databasePath());
    auto st = db->prepare("UPDATE nom_items SET Name = ?1 WHERE Code = '0500000'");
    st->bindText(1, "Сирене бяло, кутия " + std::to_string(n));
    st->step();
}

// The items changed at once, as by an import that updates a catalogue.
constexpr int kManyChanged = 20000;

// Every 50th item's name changed, a different 20,000 each time.
void changeManyItems(int n) {
    auto db = pelta::bll::openDatabase(databasePath());
    db->begin(true);
    auto st = db->prepare("UPDATE nom_items SET Name = Name || ?1 WHERE rowid % ?2 = ?3");
    st->bindText(1, " ");
    st->bindInt64(2, kItems / kManyChanged);
    st->bindInt64(3, n % (kItems / kManyChanged));
    st->step();
    db->commit();
}

// A partner saved by a colleague with its name as it was (its address
// edited): the form writes every column back.
void saveAPartner(int n) {
    auto db = pelta::bll::openDatabase(databasePath());
    auto st = db->prepare(
        "UPDATE nom_contragents SET Name = Name, Address = ?1 WHERE Code = "
        "(SELECT MIN(Code) FROM nom_contragents)");
    st->bindText(1, "ул. Дунав " + std::to_string(n));
    st->step();
}

// A financial direction that items name renamed by a colleague: the items
// that show it are read again.
void renameADirection(int n) {
    auto db = pelta::bll::openDatabase(databasePath());
    auto st = db->prepare(
        "UPDATE nom_finstruct SET Name = ?1 WHERE ID = (SELECT MIN(FinStruct_ID) FROM nom_items)");
    st->bindText(1, "Направление " + std::to_string(n));
    st->step();
}

void OpenItemsList(benchmark::State& state, Before before, Opening& out) {
    double total = 0, firstPage = 0, cpu = 0;
    int n = 0;
    const bool resets = resetPeak();
    if (before != Before::Nothing) {
        // Read once, as by a person or a colleague earlier.
        auto list = openList();
        closeList(list);
    }
    for (auto _ : state) {
        state.PauseTiming();
        if (before == Before::Nothing) pelta::bll::forgetKeptLists(databasePath());
        if (before == Before::AnItemChanged) changeAnItem(n);
        if (before == Before::ManyItemsChanged) changeManyItems(n);
        if (before == Before::APartnerSaved) saveAPartner(n);
        if (before == Before::ADirectionRenamed) renameADirection(n);
        resetPeak();
        state.ResumeTiming();
        std::atomic<bool> opened{false};
        std::atomic<long> anonPeak{0};
        std::thread sampler([&] {
            while (!opened.load()) {
                anonPeak = std::max(anonPeak.load(), statusKb("RssAnon"));
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
        const double c0 = bench::processCpuSeconds();
        const auto t0 = Clock::now();
        auto list = openList();
        total += seconds(t0);
        cpu += bench::processCpuSeconds() - c0;
        firstPage += g_firstPageSeconds;
        ++n;
        if (!list || list->GridExtender()->Rows()->recordCount() != kItems)
            state.SkipWithError("the list did not open with every item");
        opened = true;
        sampler.join();
        out.peakKb = std::max(out.peakKb, statusKb("VmHWM"));
        out.openKb = std::max(out.openKb, statusKb("VmRSS"));
        out.anonOpenKb = std::max(out.anonOpenKb, statusKb("RssAnon"));
        out.anonPeakKb = std::max({out.anonPeakKb, anonPeak.load(), out.anonOpenKb});
        closeList(list);
    }
    if (!resets) state.SkipWithError("the peak of resident memory cannot be reset here");
    out.seconds = n ? total / n : 0;
    out.cpu = n ? cpu / n : 0;
    out.firstPageSeconds = n ? firstPage / n : 0;
    state.counters["cpu_ms"] = out.cpu * 1000;
    state.counters["peak_MB"] = static_cast<double>(out.peakKb) / 1024.0;
    state.counters["open_MB"] = static_cast<double>(out.openKb) / 1024.0;
    state.counters["own_peak_MB"] = static_cast<double>(out.anonPeakKb) / 1024.0;
    // The first 100 rows drawn with their computed cells, from the start.
    state.counters["first_page_ms"] = out.firstPageSeconds * 1000;
}

// The service reads the list afresh: nothing is kept from before.
void BM_OpenItemsList(benchmark::State& state) {
    OpenItemsList(state, Before::Nothing, g_first);
}

// The list was read before, by this person or another, and nothing it shows
// has changed since.
void BM_OpenItemsListAgainUnchanged(benchmark::State& state) {
    OpenItemsList(state, Before::Unchanged, g_again);
}

// The list was read before, and an item has changed since.
void BM_OpenItemsListAfterAnItemChanged(benchmark::State& state) {
    OpenItemsList(state, Before::AnItemChanged, g_changed);
}

// The list was read before, and 20,000 items have changed since.
void BM_OpenItemsListAfterManyItemsChanged(benchmark::State& state) {
    OpenItemsList(state, Before::ManyItemsChanged, g_many);
}

// The list was read before, and a partner it names has been saved since,
// with its name as it was.
void BM_OpenItemsListAfterAPartnerSaved(benchmark::State& state) {
    OpenItemsList(state, Before::APartnerSaved, g_partner);
}

// The list was read before, and a direction items name has been renamed
// since.
void BM_OpenItemsListAfterADirectionRenamed(benchmark::State& state) {
    OpenItemsList(state, Before::ADirectionRenamed, g_renamed);
}

// SQLite stepping every column of every row of `statements`, by its kind.
void BareSqlite(benchmark::State& state, bool withSets, double& seconds_, double& cpu_) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(databasePath().c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    std::string plType;
    {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "SELECT Value FROM sys_settings WHERE Name = 'DefPriceList_ID'", -1,
                           &st, nullptr);
        if (sqlite3_step(st) == SQLITE_ROW)
            plType = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        sqlite3_finalize(st);
    }
    auto statements = benchitems::listStatements(plType);
    if (!withSets) statements.resize(1);
    double total = 0, cpu = 0;
    int n = 0;
    for (auto _ : state) {
        const double c0 = bench::processCpuSeconds();
        const auto t0 = Clock::now();
        int64_t rows = 0, sum = 0;
        for (const auto& sql : statements) {
            sqlite3_stmt* st = nullptr;
            sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr);
            rows += bench::readAllRows(st, sum);
            sqlite3_finalize(st);
        }
        benchmark::DoNotOptimize(sum);
        total += seconds(t0);
        cpu += bench::processCpuSeconds() - c0;
        ++n;
        state.counters["rows"] = static_cast<double>(rows);
    }
    seconds_ = n ? total / n : 0;
    cpu_ = n ? cpu / n : 0;
    state.counters["cpu_ms"] = cpu_ * 1000;
    sqlite3_close_v2(db);
}

double g_setsSeconds = 0, g_setsCpu = 0;

// Seconds to touch a gigabyte the process took from the system afresh, as
// a list read afresh takes its columns and answer: the floor under the
// memory it fills. On a virtual machine whose host takes back memory the
// guest left free for a while, the pages cost far more than their zeroing.
double g_touchGbSeconds = 0;

void BM_TouchAGigabyteNotUsedLately(benchmark::State& state) {
    constexpr size_t kBytes = size_t{1} << 30;
    double total = 0;
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ::malloc_trim(0);
        std::this_thread::sleep_for(std::chrono::seconds(3));
        state.ResumeTiming();
        const auto t0 = Clock::now();
        auto* p = static_cast<char*>(std::malloc(kBytes));
        for (size_t at = 0; p && at < kBytes; at += 4096)
            p[at] = 1;
        benchmark::DoNotOptimize(p);
        std::free(p);
        total += seconds(t0);
        ++n;
    }
    g_touchGbSeconds = n ? total / n : 0;
}

// The list's own rows: the statement of the list, every column of every
// item.
void BM_BareSqliteListRows(benchmark::State& state) {
    BareSqlite(state, false, g_bareSeconds, g_bareCpu);
}

// Those and every row of the four sets the computed columns come from
// (7M rows), as the list read them before they were read per page.
void BM_BareSqliteListAndEveryItemSet(benchmark::State& state) {
    BareSqlite(state, true, g_setsSeconds, g_setsCpu);
}

// One list kept open for the searches.
pelta::Ref<PeltaNom15::ctxItems>& openOnce() {
    static pelta::Ref<PeltaNom15::ctxItems> list = openList();
    return list;
}

// Texts for the quick find: codes, barcodes and weight barcodes of items
// picked at random.
std::vector<std::string> searchTexts(int kind, size_t count) {
    auto db = pelta::bll::openDatabase(databasePath());
    std::mt19937 rng(7);
    std::vector<std::string> out;
    while (out.size() < count) {
        const int n = kind == 2 ? 100 * static_cast<int>(1 + rng() % (kItems / 100))
                                : static_cast<int>(1 + rng() % kItems);
        char code[16];
        std::snprintf(code, sizeof code, "%07d", n);
        if (kind == 0) {
            out.push_back(std::string("/") + code);
            continue;
        }
        auto st = db->prepare(
            "SELECT b.BarCode FROM nom_itemsbarcodes b JOIN nom_items i ON i.ID = b.Itm_ID "
            "WHERE i.Code = ?1 ORDER BY b.rowid LIMIT 1");
        st->bindText(1, code);
        if (!st->step()) continue;
        std::string barcode(st->text(0));
        if (kind == 1) {
            out.push_back("//" + barcode);
        } else {
            // A scale label of the template: 1.234 kg and any check digit.
            std::string digits = barcode.substr(0, barcode.find('w'));
            out.push_back("//" + digits + "012347");
        }
    }
    return out;
}

void QuickFind(benchmark::State& state, int kind) {
    auto& list = openOnce();
    if (!list) {
        state.SkipWithError("the list did not open");
        return;
    }
    const auto texts = searchTexts(kind, 200);
    // The indexes are built by the first search after a fetch.
    pelta::Variant warm;
    list->QuickFind(texts.front(), warm);
    std::vector<double> samples;
    size_t i = 0, misses = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        pelta::Variant result;
        if (!list->QuickFind(texts[i++ % texts.size()], result)) ++misses;
        samples.push_back(seconds(t0));
    }
    if (misses) state.SkipWithError("a quick find found nothing");
    std::sort(samples.begin(), samples.end());
    state.counters["median_ms"] = samples.empty() ? 0 : samples[samples.size() / 2] * 1000;
}

void BM_QuickFindCode(benchmark::State& state) {
    QuickFind(state, 0);
}
void BM_QuickFindBarcode(benchmark::State& state) {
    QuickFind(state, 1);
}
void BM_QuickFindWeightBarcode(benchmark::State& state) {
    QuickFind(state, 2);
}

// `busy`: another thread keeps the other core at work meanwhile, as a
// person's machine does.
void QuickFilterNameSubstring(benchmark::State& state, bool busy) {
    auto& list = openOnce();
    auto* filter = list->QuickFilter();
    auto* grid = dynamic_cast<pelta::fw::GridExtender*>(list->GridExtender());
    std::atomic<bool> stop{false};
    std::thread other;
    if (busy)
        other = std::thread([&stop] {
            volatile uint64_t x = 0;
            while (!stop.load(std::memory_order_relaxed))
                x = x + 1;
        });
    for (auto _ : state) {
        filter->SetText(802, "кафе екстра 99");
        filter->Apply();
        state.counters["rows"] = static_cast<double>(grid->rowCount());
        state.PauseTiming();
        filter->SetText(802, "");
        filter->Apply();
        state.ResumeTiming();
    }
    stop = true;
    if (other.joinable()) other.join();
}

void BM_QuickFilterNameSubstring(benchmark::State& state) {
    QuickFilterNameSubstring(state, false);
}
void BM_QuickFilterNameSubstringOtherCoreBusy(benchmark::State& state) {
    QuickFilterNameSubstring(state, true);
}

BENCHMARK(BM_BareSqliteListRows)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BareSqliteListAndEveryItemSet)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TouchAGigabyteNotUsedLately)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OpenItemsList)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OpenItemsListAgainUnchanged)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OpenItemsListAfterAnItemChanged)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OpenItemsListAfterManyItemsChanged)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OpenItemsListAfterAPartnerSaved)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OpenItemsListAfterADirectionRenamed)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_QuickFindCode)->Unit(benchmark::kMicrosecond)->Iterations(200);
BENCHMARK(BM_QuickFindBarcode)->Unit(benchmark::kMicrosecond)->Iterations(200);
BENCHMARK(BM_QuickFindWeightBarcode)->Unit(benchmark::kMicrosecond)->Iterations(200);
BENCHMARK(BM_QuickFilterNameSubstring)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_QuickFilterNameSubstringOtherCoreBusy)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    // As the program that shows the list starts.
    pelta::startWithHugePages(argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    databasePath();
    host();
    benchmark::RunSpecifiedBenchmarks();
    const auto report = [](const char* what, const Opening& o) {
        if (o.seconds <= 0) return;
        if (g_bareSeconds > 0)
            std::printf("%s %.3f s / bare SQLite read of its rows %.3f s: %.2fx\n", what, o.seconds,
                        g_bareSeconds, o.seconds / g_bareSeconds);
        if (g_bareCpu > 0 && o.cpu > 0)
            std::printf("  in processor time: %.3f s / %.3f s: %.2fx\n", o.cpu, g_bareCpu,
                        o.cpu / g_bareCpu);
        if (g_setsSeconds > 0)
            std::printf(
                "  against the bare read of its rows and every row of the per-item sets "
                "%.3f s (%.3f s of processor): %.2fx\n",
                g_setsSeconds, g_setsCpu, o.seconds / g_setsSeconds);
        std::printf("  its first page drawn with its computed cells after %.0f ms\n",
                    o.firstPageSeconds * 1000);
        std::printf("  peak memory while it opens: %.0f MB; resident with it open: %.0f MB\n",
                    static_cast<double>(o.peakKb) / 1024.0, static_cast<double>(o.openKb) / 1024.0);
        std::printf(
            "  of which the process's own (not the database file it maps): a peak of %.0f MB "
            "while it opens, %.0f MB with it open\n",
            static_cast<double>(o.anonPeakKb) / 1024.0, static_cast<double>(o.anonOpenKb) / 1024.0);
    };
    if (g_touchGbSeconds > 0)
        std::printf("touching a gigabyte the process had not used lately: %.3f s\n",
                    g_touchGbSeconds);
    report("opening the list", g_first);
    report("opening it again, unchanged", g_again);
    report("opening it after an item changed", g_changed);
    report("opening it after 20,000 items changed", g_many);
    report("opening it after a partner was saved", g_partner);
    report("opening it after a direction its items name was renamed", g_renamed);
    openOnce().reset();
    benchmark::Shutdown();
    return 0;
}

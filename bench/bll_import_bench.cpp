// The items import in the service on a generated workbook of 100,000 rows
// (PELTA_BENCH_ROWS): the trial and the commit, each against the bare SQLite
// inserts of the same rows (the item, its price and its barcode) measured in
// the same run; and the commit of the same rows with a column of a
// dimension's media content (a file of the media store per row) against the
// commit without it.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <unistd.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "bench/bench_support.h"
#include "bll/demo/demo.h"
#include "bll/service.h"
#include "bll/store/database.h"
#include "platform/automation/guid.h"
#include "platform/data/propertybag.h"
#include "platform/data/recordset.h"

namespace {

// Read once and kept for the process; the value is clamped to at least 1, so an unparsable or
// non-positive setting gives 1, and an unset one gives 100,000.
int64_t rows() {
    static const int64_t n = [] {
        const char* e = std::getenv("PELTA_BENCH_ROWS");
        return e ? std::max<int64_t>(1, std::atoll(e)) : int64_t{100000};
    }();
    return n;
}

// Built once by fixture(): the database's path, the keys the bare inserts bind, and the three
// import requests prebuilt, so building them is never timed.
struct Fixture {
    std::string path, priceType, measure, currency, mediaDimension;
    pelta::Bytes trial, commit, mediaCommit;  // the requests
};

// First column of the first row as text; empty when there is no row or the value is null.
std::string text(pelta::bll::Database& db, const std::string& sql) {
    auto st = db.prepare(sql);
    return st->step() && !st->isNull(0) ? std::string(st->text(0)) : std::string();
}

// The "B" prefix is what clearImported matches with GLOB 'B*' to find the imported items again.
std::string code(int64_t n) {
    return "B" + std::to_string(n);
}
// "77" and the number padded to eleven digits, e.g. n = 42 gives "7700000000042"; numbers past
// eleven digits make a longer code.
std::string barcode(int64_t n) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "77%011lld", static_cast<long long>(n));
    return buf;
}

// The workbook as the host reads it: code, name, measure, VAT, price,
// barcode, and with `mediaDimension` a text of HTML per row for it.
pelta::Bytes request(const std::string& priceType, bool commit,
                     const std::string& mediaDimension = {}) {
    // The column map: each row pairs a workbook heading (XlsField) with the field it fills
    // (OwnField). The price column names the price list type after "PL:".
    auto columns = pelta::makeRef<pelta::Recordset>();
    columns->appendField("SeqNo", pelta::FieldType::Long);
    columns->appendField("XlsField", pelta::FieldType::Text, 1000);
    columns->appendField("OwnField", pelta::FieldType::Text, 1000);
    columns->open();
    const std::pair<const char*, std::string> map[] = {{"Код", "Code"},
                                                       {"Име", "Name"},
                                                       {"Мярка", "Measure"},
                                                       {"ДДС", "Vat"},
                                                       {"Цена", "PL:" + priceType},
                                                       {"Баркод", "Barcode"}};
    // Sequence numbers 1 to 6 for the fixed columns; the media column, when present, takes 7.
    int32_t seq = 0;
    for (const auto& [heading, own] : map) {
        columns->addNew();
        columns->setValue("SeqNo", pelta::Variant(++seq));
        columns->setValue("XlsField", pelta::Variant(heading));
        columns->setValue("OwnField", pelta::Variant(own));
        columns->update();
    }
    // The media column maps to the dimension after "DV:"; without a dimension the request has no
    // such column.
    if (!mediaDimension.empty()) {
        columns->addNew();
        columns->setValue("SeqNo", pelta::Variant(++seq));
        columns->setValue("XlsField", pelta::Variant("Описание"));
        columns->setValue("OwnField", pelta::Variant("DV:" + mediaDimension));
        columns->update();
    }
    // Field order matters: the rows below set values by index, so 0 to 6 are the guid, code, name,
    // measure, VAT, price and barcode, 7 the HTML when present, and ZonErr is left unset.
    auto data = pelta::makeRef<pelta::Recordset>();
    data->appendField("ZonID", pelta::FieldType::Guid);
    data->appendField("Код", pelta::FieldType::Text, 255);
    data->appendField("Име", pelta::FieldType::Text, 255);
    data->appendField("Мярка", pelta::FieldType::Text, 255);
    data->appendField("ДДС", pelta::FieldType::Double);
    data->appendField("Цена", pelta::FieldType::Double);
    data->appendField("Баркод", pelta::FieldType::Text, 255);
    if (!mediaDimension.empty()) data->appendField("Описание", pelta::FieldType::LongText);
    data->appendField("ZonErr", pelta::FieldType::LongText);
    data->open();
    for (int64_t n = 1; n <= rows(); ++n) {
        data->addNew();
        // A fresh guid per row, so no two requests share row keys.
        data->setValue(0, pelta::Variant(pelta::newGuidString()));
        data->setValue(1, pelta::Variant(code(n)));
        data->setValue(2, pelta::Variant("Внос " + std::to_string(n)));
        data->setValue(3, pelta::Variant("бр"));
        data->setValue(4, pelta::Variant(20.0));
        // Prices cycle through 997 values from 1.00 to 10.96; e.g. n = 1000 gives 1000 % 997 = 3,
        // so 1.03.
        data->setValue(5, pelta::Variant(1.0 + static_cast<double>(n % 997) / 100));
        data->setValue(6, pelta::Variant(barcode(n)));
        if (!mediaDimension.empty())
            data->setValue(7, pelta::Variant("<p>Внос <b>" + std::to_string(n) + "</b></p>"));
        data->update();
    }
    pelta::PropertyBag bag;
    bag.writeProperty("Columns", pelta::Variant(pelta::ObjectRef(columns)));
    bag.writeProperty("Database", pelta::Variant(pelta::ObjectRef(data)));
    bag.writeProperty("Commit", pelta::Variant(commit));
    // Folders is written only with the media column.
    if (!mediaDimension.empty()) bag.writeProperty("Folders", pelta::Variant("Продукти"));
    return bag.contents();
}

const Fixture& fixture() {
    static const Fixture* f = [] {
        auto* x = new Fixture;
        // A folder of its own: the media store keeps its files beside the database.
        const auto dir = std::filesystem::temp_directory_path() /
                         ("pelta_import_bench_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        x->path = (dir / "import.db").string();
        pelta::bll::createDemoDatabase(x->path, pelta::bll::DemoOptions{.mediaDimension = true});
        auto db = pelta::bll::openDatabase(x->path);
        x->priceType = text(*db, "SELECT ID FROM nom_pricelisttypes WHERE Name = 'Дребно'");
        x->measure = text(*db, "SELECT ID FROM nom_measures WHERE Code = 'бр'");
        x->currency = text(*db, "SELECT Value FROM sys_settings WHERE Name = 'DefCurrency_ID'");
        x->trial = request(x->priceType, false);
        x->commit = request(x->priceType, true);
        // The media request needs a dimension's key; if the query finds none, the key is empty.
        x->mediaDimension = text(*db, "SELECT ID FROM nom_dimensions WHERE ValueType = 10");
        x->mediaCommit = request(x->priceType, true, x->mediaDimension);
        // Removes the whole folder at exit; errors are ignored through the error_code.
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(std::filesystem::path(fixture().path).parent_path(), ec);
        });
        return x;
    }();
    return *f;
}

// Removes the imported items and what they brought, files of the media
// store included (the demo keeps none).
void clearImported(sqlite3* db) {
    // One transaction. Prices and barcodes are deleted before the items because their subqueries
    // find the rows through the items' codes. Media rows and files are emptied entirely.
    sqlite3_exec(db,
                 "BEGIN IMMEDIATE;"
                 "DELETE FROM nom_itemsdimmedia; DELETE FROM nom_mediafiles;"
                 "DELETE FROM nom_prices WHERE Itm_ID IN (SELECT ID FROM nom_items WHERE Code "
                 "GLOB 'B*');"
                 "DELETE FROM nom_itemsbarcodes WHERE Itm_ID IN (SELECT ID FROM nom_items WHERE "
                 "Code GLOB 'B*');"
                 "DELETE FROM nom_items WHERE Code GLOB 'B*'; COMMIT;",
                 nullptr, nullptr, nullptr);
    std::error_code ec;
    // The media store's folder beside the database goes too, so each commit with media starts with
    // no files.
    std::filesystem::remove_all(std::filesystem::path(fixture().path).parent_path() / "media", ec);
}

// Wall and processor seconds of each, per iteration.
bench::Timing g_trial, g_commit, g_inserts, g_mediaCommit;

// The service connection is timed; a second, bare connection clears the previous import before
// each step, untimed, so every iteration inserts the same rows into the same state. A non-empty
// Items recordset in the response means rejected rows.
void importWith(benchmark::State& state, bench::Timing& into, const pelta::Bytes& req) {
    auto conn = pelta::bll::Connection::open(fixture().path, "admin");
    sqlite3* bare = bench::openSqlite(fixture().path);
    bench::timed(
        state, into, rows(), [&] { clearImported(bare); },
        [&] {
            pelta::Bytes response;
            if (!conn->call("ImportNomItems", req, response)) state.SkipWithError("call failed");
            auto bag = pelta::PropertyBag::fromContents(response);
            auto* items = pelta::query<pelta::Recordset>(bag->readProperty("Items").object());
            if (!items || items->recordCount() != 0) state.SkipWithError("rows were rejected");
        });
    sqlite3_close_v2(bare);
}

// Commit false: the service runs the import without committing it.
void BM_ImportTrial(benchmark::State& state) {
    importWith(state, g_trial, fixture().trial);
}
// The same rows committed; the reset clears them before the next iteration.
void BM_ImportCommit(benchmark::State& state) {
    importWith(state, g_commit, fixture().commit);
}
// As the commit, plus a media file per row.
void BM_ImportCommitMediaContent(benchmark::State& state) {
    importWith(state, g_mediaCommit, fixture().mediaCommit);
}

// The same items, prices and barcodes by three prepared statements in one
// transaction.
void BM_BareInserts(benchmark::State& state) {
    // The statements are prepared inside the timed step, so preparation counts, as it does for the
    // service.
    const Fixture& f = fixture();
    sqlite3* db = bench::openSqlite(fixture().path);
    bench::timed(
        state, g_inserts, rows(), [&] { clearImported(db); },
        [&] {
            // One immediate transaction around every insert; without it each step would commit on
            // its own.
            sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
            sqlite3_stmt *item = nullptr, *price = nullptr, *bar = nullptr;
            sqlite3_prepare_v2(db,
                               "INSERT INTO nom_items (ID, Code, Name, Measure_ID, Vat, IsActive) "
                               "VALUES (?1, ?2, ?3, ?4, 200000, 1)",
                               -1, &item, nullptr);
            sqlite3_prepare_v2(
                db,
                "INSERT INTO nom_prices (ID, PlType_ID, Itm_ID, Currency_ID, "
                "Measure_ID, BasePrice, BasePriceWithVat) VALUES (?1, ?2, ?3, ?4, ?5, "
                "150000000, 180000000)",
                -1, &price, nullptr);
            sqlite3_prepare_v2(db,
                               "INSERT INTO nom_itemsbarcodes (ID, Itm_ID, BarCode, Measure_ID) "
                               "VALUES (?1, ?2, ?3, ?4)",
                               -1, &bar, nullptr);
            // Each row inserts its item, one price and one barcode, each under a new guid, the
            // price and the barcode pointing at the item's guid.
            for (int64_t n = 1; n <= rows(); ++n) {
                const std::string id = pelta::newGuidString(), c = code(n),
                                  name = "Внос " + std::to_string(n), b = barcode(n),
                                  pid = pelta::newGuidString(), bid = pelta::newGuidString();
                // Reset before rebinding. The strings are bound with SQLITE_STATIC, so they must
                // live until the step; the loop's strings last the whole row and the fixture's the
                // whole process.
                sqlite3_reset(item);
                sqlite3_bind_text(item, 1, id.c_str(), -1, SQLITE_STATIC);
                sqlite3_bind_text(item, 2, c.c_str(), -1, SQLITE_STATIC);
                sqlite3_bind_text(item, 3, name.c_str(), -1, SQLITE_STATIC);
                sqlite3_bind_text(item, 4, f.measure.c_str(), -1, SQLITE_STATIC);
                sqlite3_step(item);
                sqlite3_reset(price);
                sqlite3_bind_text(price, 1, pid.c_str(), -1, SQLITE_STATIC);
                sqlite3_bind_text(price, 2, f.priceType.c_str(), -1, SQLITE_STATIC);
                sqlite3_bind_text(price, 3, id.c_str(), -1, SQLITE_STATIC);
                sqlite3_bind_text(price, 4, f.currency.c_str(), -1, SQLITE_STATIC);
                sqlite3_bind_text(price, 5, f.measure.c_str(), -1, SQLITE_STATIC);
                sqlite3_step(price);
                sqlite3_reset(bar);
                sqlite3_bind_text(bar, 1, bid.c_str(), -1, SQLITE_STATIC);
                sqlite3_bind_text(bar, 2, id.c_str(), -1, SQLITE_STATIC);
                sqlite3_bind_text(bar, 3, b.c_str(), -1, SQLITE_STATIC);
                sqlite3_bind_text(bar, 4, f.measure.c_str(), -1, SQLITE_STATIC);
                sqlite3_step(bar);
            }
            sqlite3_finalize(item);
            sqlite3_finalize(price);
            sqlite3_finalize(bar);
            sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        });
    sqlite3_close_v2(db);
}

// Each is run PELTA_BENCH_ITERATIONS times (3 unless told).
int64_t iterations() {
    const char* e = std::getenv("PELTA_BENCH_ITERATIONS");
    return e ? std::max<int64_t>(1, std::atoll(e)) : int64_t{3};
}

// Bare inserts run first, then the trial, the commit and the commit with media.
BENCHMARK(BM_BareInserts)->Unit(benchmark::kMillisecond)->Iterations(iterations());
BENCHMARK(BM_ImportTrial)->Unit(benchmark::kMillisecond)->Iterations(iterations());
BENCHMARK(BM_ImportCommit)->Unit(benchmark::kMillisecond)->Iterations(iterations());
BENCHMARK(BM_ImportCommitMediaContent)->Unit(benchmark::kMillisecond)->Iterations(iterations());

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // Builds the database and the requests before any benchmark runs, so none of that falls inside
    // a benchmark.
    fixture();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Reports nothing for a pair where either side measured no processor time, e.g. a benchmark
    // left out by a filter.
    const auto ratio = [](const char* what, const bench::Timing& t) {
        if (g_inserts.cpu <= 0 || t.cpu <= 0) return;
        std::printf(
            "import %s / bare SQLite inserts of the same rows: %.2fx processor time (%.3f s / "
            "%.3f s), %.2fx by the clock (%.3f s / %.3f s)\n",
            what, t.cpu / g_inserts.cpu, t.cpu, g_inserts.cpu, t.wall / g_inserts.wall, t.wall,
            g_inserts.wall);
    };
    ratio("trial", g_trial);
    ratio("commit", g_commit);
    // The media column's cost, as the commit with media against the plain commit over the same
    // rows.
    if (g_commit.cpu > 0 && g_mediaCommit.cpu > 0)
        std::printf(
            "import commit with a media content column / without it: %.2fx processor time "
            "(%.3f s / %.3f s), %.2fx by the clock (%.3f s / %.3f s)\n",
            g_mediaCommit.cpu / g_commit.cpu, g_mediaCommit.cpu, g_commit.cpu,
            g_mediaCommit.wall / g_commit.wall, g_mediaCommit.wall, g_commit.wall);
    return 0;
}

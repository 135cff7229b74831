// The catalogue of a million items the item benchmarks run over: generated
// once into the temporary folder, in a child process, and reused
// (PELTA_ITEMS_BENCH_DB names another file); a file with another number of
// items is made anew.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bll/demo/demo.h"
#include "bll/operations/operations.h"
#include "bll/service.h"
#include "bll/store/database.h"
#include "platform/automation/error.h"

namespace benchitems {

constexpr int kItems = 1000000;

// Fills `location` (a new file, or an empty server database) with a
// catalogue of `items` items, in a child process: what generating takes and
// the allocator keeps afterwards never counts in this one's memory.
inline void generate(const std::string& location, int items) {
    std::fprintf(stderr, "generating %d items into %s ...\n", items, location.c_str());
    using Clock = std::chrono::steady_clock;
    const auto t0 = Clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
        int rc = 0;
        try {
            pelta::bll::DemoOptions o;
            o.banks = 1;
            o.rateDays = 2;
            o.currenciesPerRate = 2;
            o.items = items;
            pelta::bll::createDemoDatabase(location, o);
        } catch (const pelta::Error& e) {
            std::fprintf(stderr, "%s\n", e.description().c_str());
            rc = 1;
        }
        std::fflush(stderr);
        ::_exit(rc);
    }
    int status = 1;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "the catalogue could not be generated\n");
        std::exit(1);
    }
    std::fprintf(stderr, "generated in %.1f s\n",
                 std::chrono::duration<double>(Clock::now() - t0).count());
}

// Whether the database at `location` holds a catalogue of `items` items, as
// it is made today (a packed weight on every item).
inline bool holds(const std::string& location, int items) {
    try {
        auto db = pelta::bll::openDatabase(location);
        auto st = db->prepare("SELECT COUNT(*), COUNT(WeightBruto) FROM nom_items");
        return st->step() && st->int64(0) == items && st->int64(1) == items;
    } catch (const pelta::Error&) {
        return false;
    }
}

// The statements the service runs for the items list and the sets its
// columns are computed from (prices of the type `plType`), as a bare read
// repeats them.
inline std::vector<std::string> listStatements(const std::string& plType) {
    const pelta::bll::ListDef* list = pelta::bll::findList("ctxItems");
    return {
        list->select + " ORDER BY " + list->orderBy,
        "SELECT im.Itm_ID AS ID, im.Itm_ID, im.Measure_ID, m.Code AS MeasureCode, im.Ratio FROM "
        "nom_itemsmeasures im JOIN nom_measures m ON m.ID = im.Measure_ID ORDER BY im.Itm_ID, "
        "m.Code",
        "SELECT p.Itm_ID, p.Currency_ID, p.Measure_ID, p.BasePrice, p.BasePriceWithVat FROM "
        "nom_prices p WHERE p.PlType_ID = '" +
            plType + "' AND p.Cg_ID IS NULL ORDER BY p.Itm_ID, p.Currency_ID, p.Measure_ID",
        "SELECT s.Itm_ID AS Itm_ID, SUM(s.Quantity) AS Quantity, SUM(s.QuantityReserved) AS "
        "QuantityReserved, SUM(s.QuantitySecMeasure) AS QuantitySecMeasure, SUM(s.TotalSum) AS "
        "TotalSum, SUM(s.MinQuantity) AS MinQuantity FROM nom_storesaldo s GROUP BY s.Itm_ID "
        "ORDER BY s.Itm_ID",
    };
}

inline const std::string& databasePath() {
    static const std::string path = [] {
        const char* given = std::getenv("PELTA_ITEMS_BENCH_DB");
        std::string p =
            given ? given
                  : (std::filesystem::temp_directory_path() / "pelta_items_bench_1m.db").string();
        if (!std::filesystem::exists(p) || !holds(p, kItems)) {
            for (const char* suffix : {"", "-wal", "-shm"})
                std::filesystem::remove(p + suffix);
            generate(p, kItems);
        }
        return p;
    }();
    return path;
}

}  // namespace benchitems

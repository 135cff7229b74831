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

#include "bll/demo/demo.h"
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

// Whether the database at `location` holds a catalogue of `items` items.
inline bool holds(const std::string& location, int items) {
    try {
        auto db = pelta::bll::openDatabase(location);
        auto st = db->prepare("SELECT COUNT(*) FROM nom_items");
        return st->step() && st->int64(0) == items;
    } catch (const pelta::Error&) {
        return false;
    }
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

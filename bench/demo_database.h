// The demo database of a price lists benchmark: as many items as rows, with
// the demo's price lists. Kept between runs in the file an environment
// variable names, reused while it holds as many items; else made in a
// temporary file removed at exit.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bll/demo/demo.h"
#include "bll/service.h"
#include "bll/store/database.h"

namespace bench {

struct DemoDatabase {
    std::string path;
    bool kept = false;    // named by the environment: not removed
    bool reused = false;  // found made by an earlier run
};

inline std::string firstText(pelta::bll::Database& db, const std::string& sql) {
    auto st = db.prepare(sql);
    return st->step() && !st->isNull(0) ? std::string(st->text(0)) : std::string();
}

inline DemoDatabase priceListsDemo(const char* keptVariable, const char* prefix, int64_t items) {
    DemoDatabase d;
    const char* kept = std::getenv(keptVariable);
    d.kept = kept != nullptr;
    d.path = kept ? std::string(kept)
                  : (std::filesystem::temp_directory_path() /
                     (prefix + std::to_string(::getpid()) + ".db"))
                        .string();
    auto remove = [](const std::string& path) {
        for (const char* suffix : {"", "-wal", "-shm"})
            std::filesystem::remove(path + suffix);
    };
    if (kept && std::filesystem::exists(d.path)) {
        auto db = pelta::bll::openDatabase(d.path);
        d.reused = firstText(*db, "SELECT COUNT(*) FROM nom_items") == std::to_string(items);
        db.reset();
        if (!d.reused) remove(d.path);
    }
    if (!d.reused) {
        pelta::bll::DemoOptions o;
        o.items = static_cast<int>(items);
        o.priceLists = true;
        pelta::bll::createDemoDatabase(d.path, o);
    }
    if (!d.kept) {
        static std::vector<std::string> made;
        if (made.empty())
            std::atexit([] {
                for (const std::string& path : made)
                    for (const char* suffix : {"", "-wal", "-shm"})
                        std::filesystem::remove(path + suffix);
            });
        made.push_back(d.path);
    }
    return d;
}

}  // namespace bench

// pelta-copy: copies a database file into a new, empty server database.
//   pelta-copy FILE postgresql://HOST/DATABASE
#include <chrono>
#include <cstdio>
#include <iostream>

#include "bll/store/database.h"
#include "bll/store/pg_copy.h"
#include "platform/automation/error.h"

int main(int argc, char** argv) {
    // Exactly two arguments: a source that is not a server database and a target that is; anything
    // else prints the usage and exits with 2.
    if (argc != 3 || pelta::bll::isServerDatabase(argv[1]) ||
        !pelta::bll::isServerDatabase(argv[2])) {
        std::cerr << "usage: pelta-copy FILE postgresql://HOST/DATABASE\n";
        return 2;
    }
    const auto start = std::chrono::steady_clock::now();
    try {
        int64_t total = 0;
        // Tables with no rows are not printed but still count toward the total.
        for (const auto& [table, rows] : pelta::bll::copyToServer(argv[1], argv[2])) {
            if (rows > 0)
                std::printf("%-32s %12lld\n", table.c_str(), static_cast<long long>(rows));
            total += rows;
        }
        std::printf(
            "%lld rows in %.1f s\n", static_cast<long long>(total),
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    } catch (const pelta::Error& e) {
        // A copying error prints its description and exits with 1.
        std::cerr << "pelta-copy: " << e.description() << '\n';
        return 1;
    }
    return 0;
}

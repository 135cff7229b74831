// What the benchmarks share: a step timed once per iteration with an
// optional reset kept out of the timing, and the bare SQLite reads that
// stand as references (opening the database, reading every column of every
// row as a reader would).
#pragma once

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <time.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

namespace bench {

// Seconds of processor time the whole process has used (every thread): on a
// machine others load, the fairer measure beside the clock's.
inline double processCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Mean seconds of a step by the clock and in processor time.
struct Timing {
    double wall = 0, cpu = 0;
};

// Runs `step` once per iteration; `perIteration` takes the mean seconds of
// a step. `reset` (may be empty) runs before each step, untimed. `items`
// per iteration are reported as processed (0: none). `cpu`, when given,
// takes the mean processor seconds of the step (counter "cpu_ms").
template <class F>
void timed(benchmark::State& state, double& perIteration, int64_t items,
           const std::function<void()>& reset, F&& step, double* cpu = nullptr) {
    double total = 0, totalCpu = 0;
    int64_t n = 0;
    for (auto _ : state) {
        if (reset) {
            state.PauseTiming();
            reset();
            state.ResumeTiming();
        }
        const double c0 = processCpuSeconds();
        const auto t0 = std::chrono::steady_clock::now();
        step();
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        totalCpu += processCpuSeconds() - c0;
        ++n;
    }
    perIteration = n ? total / static_cast<double>(n) : 0;
    if (cpu) {
        *cpu = n ? totalCpu / static_cast<double>(n) : 0;
        state.counters["cpu_ms"] = *cpu * 1000;
    }
    if (items > 0) state.SetItemsProcessed(n * items);
}

template <class F>
void timed(benchmark::State& state, Timing& perIteration, int64_t items,
           const std::function<void()>& reset, F&& step) {
    timed(state, perIteration.wall, items, reset, std::forward<F>(step), &perIteration.cpu);
}

// The database file opened bare, waiting for locks as the service does.
inline sqlite3* openSqlite(const std::string& path, int flags = SQLITE_OPEN_READWRITE) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
    sqlite3_busy_timeout(db, 5000);
    // Temporary storage in memory, as the service keeps it: sorts, and the
    // journal of a statement that fires triggers, are not written to a file.
    sqlite3_exec(db, "PRAGMA temp_store = MEMORY", nullptr, nullptr, nullptr);
    return db;
}

// Steps through every row of `st`, reading each column by its stored kind
// into `checksum`; answers the number of rows.
inline int64_t readAllRows(sqlite3_stmt* st, int64_t& checksum) {
    int64_t rows = 0;
    const int columns = sqlite3_column_count(st);
    while (sqlite3_step(st) == SQLITE_ROW) {
        for (int c = 0; c < columns; ++c) {
            switch (sqlite3_column_type(st, c)) {
                case SQLITE_INTEGER:
                    checksum += sqlite3_column_int64(st, c);
                    break;
                case SQLITE_FLOAT:
                    checksum += static_cast<int64_t>(sqlite3_column_double(st, c));
                    break;
                case SQLITE_TEXT:
                    checksum += sqlite3_column_bytes(st, c) + *sqlite3_column_text(st, c);
                    break;
                default:
                    break;
            }
        }
        ++rows;
    }
    return rows;
}

}  // namespace bench

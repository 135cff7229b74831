// Recordset speed on a million item-like rows, each figure beside a reference
// measured in the same run: the same filter in an in-memory SQLite table, and
// memcpy of the same number of bytes for save and load. The resident memory
// of the recordset is reported in the context.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <unistd.h>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <string>

#include "platform/automation/guid.h"
#include "platform/data/recordset.h"

using namespace pelta;

namespace {

// Builds a million pseudo-random item rows once, into a Recordset and, from a second Generator
// with the same seed, into an in-memory SQLite table. It then times filter, find, sort, save, load
// and bookmark reads on the recordset next to the matching SQLite query or memcpy. data() holds
// the shared state behind a function-local static, and main calls it before any benchmark, so the
// build is never timed. Each benchmark that filters or sorts the shared recordset clears the
// filter or sort again, because every later benchmark reads that same recordset.
constexpr int kRows = 1'000'000;
// Recordset filter syntax with * wildcards; kSql is the same test written for SQLite, with %
// wildcards and 1 for true.
constexpr const char* kCriteria = "Name LIKE '*abc*' AND IsActive = True";
constexpr const char* kSql = "SELECT rowid FROM items WHERE name LIKE '%abc%' AND is_active = 1";

// One generated row, kept as plain values so that the recordset and the SQLite table can each be
// filled from it in their own types.
struct Item {
    Guid id;
    std::string code, name, measure, barcode, note;
    int64_t price;  // scaled by 10,000
    bool active;
    double date, qty;
};

// Deterministic item-like rows: half the names Latin in mixed case, half
// Cyrillic; "abc" turns up by chance in a fraction of the Latin ones.
class Generator {
public:
    // Fills every field from rng_ in a fixed order, so two Generators built alike give identical
    // rows; only the code comes from i, giving C0000000 to C0999999 for a million rows.
    Item next(int i) {
        Item it;
        for (auto& b : it.id.bytes)
            b = static_cast<uint8_t>(rng_());
        char code[16];
        std::snprintf(code, sizeof code, "C%07d", i);
        it.code = code;
        // A nonzero (odd) draw picks a Latin name, an even one a Cyrillic name.
        it.name = rng_() % 2 ? latinName() : cyrillicName();
        static const char* measures[] = {"бр.", "кг", "л", "м", "пак."};
        it.measure = measures[rng_() % 5];
        // Thirteen digits: 3800000000000 plus a draw below 10^11, so from 3800000000000 to
        // 3899999999999.
        it.barcode = std::to_string(3800000000000ULL + rng_() % 100000000000ULL);
        // Three draws in four leave the note empty, which becomes a null in both stores; only the
        // fourth draws a number for the text.
        it.note = rng_() % 4 ? std::string() : "Бележка " + std::to_string(rng_() % 1000);
        // From 0 to 99,999,999, that is up to 9,999.9999 at the scale of 10,000.
        it.price = static_cast<int64_t>(rng_() % 100000000);
        // Nine rows in ten are active.
        it.active = rng_() % 10 != 0;
        // Whole values from 43000 to 45999.
        it.date = 43000 + rng_() % 3000;
        // From 0.00 to 999.99 in hundredths.
        it.qty = static_cast<double>(rng_() % 100000) / 100.0;
        return it;
    }

private:
    std::string latinName() {
        std::string s;
        // Two to four words of three to eight letters each.
        int words = 2 + static_cast<int>(rng_() % 3);
        for (int w = 0; w < words; ++w) {
            if (w) s.push_back(' ');
            int len = 3 + static_cast<int>(rng_() % 6);
            for (int k = 0; k < len; ++k) {
                char c = static_cast<char>('a' + rng_() % 26);
                // One letter in five becomes upper case: in ASCII, 'a' minus 32 is 'A'.
                if (rng_() % 5 == 0) c = static_cast<char>(c - 32);
                s.push_back(c);
            }
        }
        return s;
    }
    std::string cyrillicName() {
        static const char* words[] = {
            "Мляко", "прясно", "Хляб", "бял",           "Сирене", "краве",  "Кафе", "мляно",
            "Захар", "кафява", "Олио", "слънчогледово", "Бира",   "светла", "Вода", "минерална"};
        // Two of the sixteen words, possibly the same one twice, then a number below 1000, e.g.
        // "Кафе мляно 417"; the pair at indices 6 and 7 is what the Cyrillic filter searches for.
        std::string s = words[rng_() % 16];
        s += ' ';
        s += words[rng_() % 16];
        s += ' ';
        s += std::to_string(rng_() % 1000);
        return s;
    }
    // A fixed seed, so the rows, and with them the match counts, are the same on every run.
    std::mt19937_64 rng_{20240601};
};

// Reads the second number of /proc/self/statm, the resident page count, and converts it to MiB
// with the system page size; if the file cannot be read, resident stays 0 and so does the result.
double rssMb() {
    std::ifstream f("/proc/self/statm");
    long pages = 0, resident = 0;
    f >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1048576.0;
}

// The state every benchmark shares: the recordset, the SQLite connection with the LIKE query that
// sqliteMatches reuses, and the recordset saved once, whose size drives the save, load and memcpy
// throughputs.
struct Data {
    Ref<Recordset> rs;
    sqlite3* db = nullptr;
    sqlite3_stmt* query = nullptr;
    Bytes saved;
};

Data& data() {
    // The lambda runs only on the first call; every later call returns the same Data.
    static Data d = [] {
        Data d;
        // Memory is measured only around building the recordset, so the SQLite table, filled
        // afterwards, is not in the figure.
        const double before = rssMb();
        auto rs = makeRef<Recordset>();
        // The field order fixes the indices used by setValue below and by value(size_t{3}) in the
        // cell reads: 0 is ID and 9 is Note, with 3 being Price.
        rs->appendField("ID", FieldType::Guid, 0, false);
        rs->appendField("Code", FieldType::Text, 20);
        rs->appendField("Name", FieldType::Text, 100);
        rs->appendDecimalField("Price", 19, 4);
        rs->appendField("IsActive", FieldType::Boolean);
        rs->appendField("Measure", FieldType::Text, 10);
        rs->appendField("Barcode", FieldType::Text, 20);
        rs->appendField("CD", FieldType::Date);
        rs->appendField("Qty", FieldType::Double);
        rs->appendField("Note", FieldType::Text, 255);
        rs->open();
        {
            Generator g;
            for (int i = 0; i < kRows; ++i) {
                Item it = g.next(i);
                rs->addNew();
                // The recordset gets the GUID in its text form, while SQLite gets the 16 raw
                // bytes.
                rs->setValue(size_t{0}, it.id.toString());
                rs->setValue(size_t{1}, it.code);
                rs->setValue(size_t{2}, it.name);
                rs->setValue(size_t{3}, Variant(Currency{it.price}));
                rs->setValue(size_t{4}, it.active);
                rs->setValue(size_t{5}, it.measure);
                rs->setValue(size_t{6}, it.barcode);
                rs->setValue(size_t{7}, Date{it.date});
                rs->setValue(size_t{8}, it.qty);
                // An empty note is stored as null, as in SQLite below, so Note LIKE matches it in
                // neither store.
                rs->setValue(size_t{9}, it.note.empty() ? Variant::null() : Variant(it.note));
            }
            rs->update();
            rs->updateBatch();
        }
        const double after = rssMb();
        // The same rows again from the same seed into SQLite.
        sqlite3_open(":memory:", &d.db);
        // The open BEGIN makes the million inserts one transaction, committed after the loop.
        sqlite3_exec(d.db,
                     "CREATE TABLE items(id BLOB, code TEXT, name TEXT, price INTEGER, "
                     "is_active INTEGER, measure TEXT, barcode TEXT, cd REAL, qty REAL, note TEXT);"
                     "BEGIN",
                     nullptr, nullptr, nullptr);
        sqlite3_stmt* ins = nullptr;
        sqlite3_prepare_v2(d.db, "INSERT INTO items VALUES(?,?,?,?,?,?,?,?,?,?)", -1, &ins,
                           nullptr);
        Generator g;
        for (int i = 0; i < kRows; ++i) {
            const Item b = g.next(i);
            // SQLITE_STATIC is enough because b outlives the step in the same iteration; every
            // parameter is bound again for each row, so nothing carries over from the previous
            // one.
            sqlite3_bind_blob(ins, 1, b.id.bytes.data(), 16, SQLITE_STATIC);
            sqlite3_bind_text(ins, 2, b.code.data(), int(b.code.size()), SQLITE_STATIC);
            sqlite3_bind_text(ins, 3, b.name.data(), int(b.name.size()), SQLITE_STATIC);
            sqlite3_bind_int64(ins, 4, b.price);
            sqlite3_bind_int(ins, 5, b.active ? 1 : 0);
            sqlite3_bind_text(ins, 6, b.measure.data(), int(b.measure.size()), SQLITE_STATIC);
            sqlite3_bind_text(ins, 7, b.barcode.data(), int(b.barcode.size()), SQLITE_STATIC);
            sqlite3_bind_double(ins, 8, b.date);
            sqlite3_bind_double(ins, 9, b.qty);
            if (b.note.empty())
                sqlite3_bind_null(ins, 10);
            else
                sqlite3_bind_text(ins, 10, b.note.data(), int(b.note.size()), SQLITE_STATIC);
            sqlite3_step(ins);
            // Rewinds the statement for the next row.
            sqlite3_reset(ins);
        }
        sqlite3_finalize(ins);
        sqlite3_exec(d.db, "COMMIT", nullptr, nullptr, nullptr);
        // Prepared once; sqliteMatches resets it on each use.
        sqlite3_prepare_v2(d.db, kSql, -1, &d.query, nullptr);
        d.rs = rs;
        // Saved before any benchmark runs, from the unfiltered, unsorted recordset.
        d.saved = rs->save();
        benchmark::AddCustomContext("rows", std::to_string(kRows));
        benchmark::AddCustomContext(
            "rss_mb_after_building_the_recordset",
            std::to_string(static_cast<int>(after)) +
                " (before building: " + std::to_string(static_cast<int>(before)) + ")");
        benchmark::AddCustomContext("saved_bytes", std::to_string(d.saved.size()));
        return d;
    }();
    return d;
}

// Runs the shared query from the start and collects every rowid, so the size of the answer is the
// number of matching rows.
std::vector<int64_t> sqliteMatches(Data& d) {
    std::vector<int64_t> ids;
    sqlite3_reset(d.query);
    while (sqlite3_step(d.query) == SQLITE_ROW)
        ids.push_back(sqlite3_column_int64(d.query, 0));
    return ids;
}

void BM_FilterLikeAnd(benchmark::State& st) {
    Data& d = data();
    for (auto _ : st) {
        // The filter is set afresh on each iteration; reading recordCount keeps the result in use.
        d.rs->setFilter(kCriteria);
        benchmark::DoNotOptimize(d.rs->recordCount());
    }
    st.counters["matches"] = static_cast<double>(d.rs->recordCount());
    // Restores the full view for the later benchmarks, which share this recordset.
    d.rs->clearFilter();
}

void BM_SqliteLikeAnd(benchmark::State& st) {
    Data& d = data();
    size_t n = 0;
    for (auto _ : st)
        n = sqliteMatches(d).size();
    st.counters["matches"] = static_cast<double>(n);
}

// Both in alternation, so that the ratio compares like with like.
void BM_FilterToSqliteRatio(benchmark::State& st) {
    Data& d = data();
    using Clock = std::chrono::steady_clock;
    // Milliseconds summed over all iterations, one sum for each side.
    double ours = 0, theirs = 0;
    for (auto _ : st) {
        auto t0 = Clock::now();
        d.rs->setFilter(kCriteria);
        benchmark::DoNotOptimize(d.rs->recordCount());
        auto t1 = Clock::now();
        benchmark::DoNotOptimize(sqliteMatches(d).size());
        auto t2 = Clock::now();
        ours += std::chrono::duration<double, std::milli>(t1 - t0).count();
        theirs += std::chrono::duration<double, std::milli>(t2 - t1).count();
    }
    d.rs->clearFilter();
    const double n = static_cast<double>(st.iterations());
    st.counters["recordset_ms"] = ours / n;
    st.counters["sqlite_ms"] = theirs / n;
    // A ratio above 1 means the recordset took longer: 30 ms against 20 ms gives 1.5.
    st.counters["ratio"] = ours / theirs;
}

// The items' quick filter for a name typed in Cyrillic: the text in any of
// the name, code, barcode and note; the reference is SQLite's LIKE over the
// same columns (which folds only ASCII, so it reads the same bytes and
// compares less).
constexpr const char* kCyrillicCriteria =
    "Name LIKE '*кафе мляно*' OR Code LIKE '*кафе мляно*' OR Barcode LIKE '*кафе мляно*' OR "
    "Note LIKE '*кафе мляно*'";
constexpr const char* kCyrillicSql =
    "SELECT rowid FROM items WHERE name LIKE '%Кафе мляно%' OR code LIKE '%Кафе мляно%' OR "
    "barcode LIKE '%Кафе мляно%' OR note LIKE '%Кафе мляно%'";

void BM_FilterCyrillicAnyOfFour(benchmark::State& st) {
    Data& d = data();
    for (auto _ : st) {
        d.rs->setFilter(kCyrillicCriteria);
        benchmark::DoNotOptimize(d.rs->recordCount());
    }
    st.counters["matches"] = static_cast<double>(d.rs->recordCount());
    d.rs->clearFilter();
}

void BM_SqliteCyrillicAnyOfFour(benchmark::State& st) {
    Data& d = data();
    // Prepared here rather than in data(), and finalized once the loop ends.
    sqlite3_stmt* q = nullptr;
    sqlite3_prepare_v2(d.db, kCyrillicSql, -1, &q, nullptr);
    size_t n = 0;
    for (auto _ : st) {
        n = 0;
        // Counts the rows without storing them, then resets so that the next iteration runs the
        // query from the start.
        while (sqlite3_step(q) == SQLITE_ROW)
            ++n;
        sqlite3_reset(q);
    }
    sqlite3_finalize(q);
    st.counters["matches"] = static_cast<double>(n);
}

void BM_FindByCode(benchmark::State& st) {
    Data& d = data();
    int i = 0;
    for (auto _ : st) {
        char crit[40];
        // Codes spread over the table: 500000, 507919, 515838 and so on, modulo a million.
        std::snprintf(crit, sizeof crit, "Code = 'c%07d'", (i++ * 7919 + 500000) % kRows);
        d.rs->moveFirst();
        if (!d.rs->find(crit)) st.SkipWithError("not found");
    }
}

void BM_SqliteFindByCode(benchmark::State& st) {
    Data& d = data();
    sqlite3_stmt* q = nullptr;
    // The table has no index, so each lookup scans until the first match, where LIMIT 1 stops it.
    sqlite3_prepare_v2(d.db, "SELECT rowid FROM items WHERE code = ? LIMIT 1", -1, &q, nullptr);
    int i = 0;
    for (auto _ : st) {
        char code[16];
        // The same sequence of codes as the recordset find above.
        std::snprintf(code, sizeof code, "C%07d", (i++ * 7919 + 500000) % kRows);
        // SQLITE_TRANSIENT makes SQLite take its own copy of the text in the local buffer.
        sqlite3_bind_text(q, 1, code, -1, SQLITE_TRANSIENT);
        if (sqlite3_step(q) != SQLITE_ROW) st.SkipWithError("not found");
        sqlite3_reset(q);
    }
    sqlite3_finalize(q);
}

void BM_SortByName(benchmark::State& st) {
    Data& d = data();
    for (auto _ : st) {
        d.rs->setSort("Name ASC");
        // Clearing the sort is not timed, so each timed setSort starts from the unsorted view, and
        // the recordset is left unsorted at the end.
        st.PauseTiming();
        d.rs->setSort("");
        st.ResumeTiming();
    }
}

void BM_SqliteSortByName(benchmark::State& st) {
    Data& d = data();
    sqlite3_stmt* q = nullptr;
    // SQLite's default BINARY collation orders by bytes, as the label states.
    sqlite3_prepare_v2(d.db, "SELECT rowid FROM items ORDER BY name", -1, &q, nullptr);
    for (auto _ : st) {
        std::vector<int64_t> ids;
        ids.reserve(kRows);
        while (sqlite3_step(q) == SQLITE_ROW)
            ids.push_back(sqlite3_column_int64(q, 0));
        sqlite3_reset(q);
        benchmark::DoNotOptimize(ids.data());
    }
    sqlite3_finalize(q);
    st.SetLabel("binary order, not a collation");
}

void BM_Save(benchmark::State& st) {
    Data& d = data();
    for (auto _ : st) {
        Bytes b = d.rs->save();
        benchmark::DoNotOptimize(b.data());
    }
    // Bytes per second over the saved size, comparable with the memcpy figures.
    st.SetBytesProcessed(static_cast<int64_t>(st.iterations() * d.saved.size()));
}

void BM_Load(benchmark::State& st) {
    Data& d = data();
    for (auto _ : st) {
        // Each iteration builds a whole recordset from the saved bytes, and rs goes out of scope
        // at the end of the iteration.
        auto rs = Recordset::load(d.saved);
        benchmark::DoNotOptimize(rs.get());
    }
    st.SetBytesProcessed(static_cast<int64_t>(st.iterations() * d.saved.size()));
}

// memcpy of the same bytes into a buffer already in memory...
void BM_MemcpyWarm(benchmark::State& st) {
    Data& d = data();
    // Allocated once, outside the timed loop.
    Bytes dst(d.saved.size());
    for (auto _ : st) {
        std::memcpy(dst.data(), d.saved.data(), d.saved.size());
        // Makes the copied bytes count as written, so the copy is not dropped.
        benchmark::ClobberMemory();
    }
    st.SetBytesProcessed(static_cast<int64_t>(st.iterations() * d.saved.size()));
}

// ... and into a freshly allocated one, as save and load must do.
void BM_MemcpyFresh(benchmark::State& st) {
    Data& d = data();
    for (auto _ : st) {
        Bytes dst;
        dst.reserve(d.saved.size());
        // Each iteration makes one allocation of the full size and one copy, and frees dst when it
        // goes out of scope.
        dst.insert(dst.end(), d.saved.begin(), d.saved.end());
        benchmark::DoNotOptimize(dst.data());
    }
    st.SetBytesProcessed(static_cast<int64_t>(st.iterations() * d.saved.size()));
}

// A grid's cell read: a reader cloned once per bind stands on each of 100
// bookmarks of a sorted and filtered million-row view and reads a field, as
// a grid fills the computed cells of its first page. The reference is the
// same field read while walking the view itself.
struct CellRead {
    // view filters and sorts a clone of the shared recordset; reader is a clone of view, and
    // bookmarks taken from view are set on it.
    Ref<Recordset> view, reader;
    // 100 bookmarks of view, kept in the order they are drawn below.
    std::vector<Variant> bookmarks;
};

CellRead& cellRead() {
    static CellRead c = [] {
        CellRead c;
        c.view = data().rs->clone();
        c.view->setFilter("IsActive = True");
        c.view->setSort("Name ASC");
        c.reader = c.view->clone();
        // Rows spread over the whole view, read out of its order.
        const int64_t count = c.view->recordCount();
        for (int64_t i = 0; i < 100; ++i) {
            // Positions are 1-based: with a view of 900,000 rows, i = 1 gives 1 + 799819 % 900000
            // = 799820.
            c.view->setAbsolutePosition(1 + (i * 7919 * 101) % count);
            c.bookmarks.push_back(c.view->bookmark());
        }
        return c;
    }();
    return c;
}

void BM_CellReadByBookmark(benchmark::State& st) {
    CellRead& c = cellRead();
    for (auto _ : st)
        for (const Variant& bm : c.bookmarks) {
            // Moves reader to each bookmark in turn and reads Price, field 3.
            c.reader->setBookmark(bm);
            benchmark::DoNotOptimize(c.reader->value(size_t{3}));
        }
    st.SetItemsProcessed(st.iterations() * static_cast<int64_t>(c.bookmarks.size()));
}

void BM_CellReadWalkingTheView(benchmark::State& st) {
    CellRead& c = cellRead();
    for (auto _ : st) {
        // Starts at the first row and steps through 100 rows in view order, reading the same
        // field.
        c.view->setAbsolutePosition(1);
        for (size_t i = 0; i < c.bookmarks.size(); ++i, c.view->moveNext())
            benchmark::DoNotOptimize(c.view->value(size_t{3}));
    }
    st.SetItemsProcessed(st.iterations() * static_cast<int64_t>(c.bookmarks.size()));
}

}  // namespace

BENCHMARK(BM_FilterLikeAnd)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SqliteLikeAnd)->Unit(benchmark::kMillisecond);
// A fixed 10 iterations, each one filtering a million rows on both sides.
BENCHMARK(BM_FilterToSqliteRatio)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_FilterCyrillicAnyOfFour)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SqliteCyrillicAnyOfFour)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindByCode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SqliteFindByCode)->Unit(benchmark::kMillisecond);
// Three iterations, since each one sorts the million rows.
BENCHMARK(BM_SortByName)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SqliteSortByName)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Save)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemcpyWarm)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemcpyFresh)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CellReadByBookmark)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CellReadWalkingTheView)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    data();  // build once, before timing, so the context carries the memory figures
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

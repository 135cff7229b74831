#include "bll/store/list_snapshots.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_set>

#include "bll/store/columnar.h"
#include "platform/automation/guid.h"

namespace pelta::bll {

namespace {

// A list's bytes: mapped from its file, or held when it has none.
class Snapshot {
public:
    explicit Snapshot(Bytes held) : held_(std::move(held)), bytes_(held_) {}
    Snapshot(void* map, size_t mapSize, size_t offset)
        : map_(map),
          mapSize_(mapSize),
          bytes_(static_cast<const uint8_t*>(map) + offset, mapSize - offset) {}
    ~Snapshot() {
        if (map_) ::munmap(map_, mapSize_);
    }
    Snapshot(const Snapshot&) = delete;
    Snapshot& operator=(const Snapshot&) = delete;

    std::span<const uint8_t> bytes() const noexcept { return bytes_; }

private:
    Bytes held_;
    void* map_ = nullptr;
    size_t mapSize_ = 0;
    std::span<const uint8_t> bytes_;
};

// A list's bytes as a recordset's byte form, shared by every answer that
// hands them out.
class KeptRows final : public Persistable {
public:
    explicit KeptRows(std::shared_ptr<const Snapshot> kept) : kept_(std::move(kept)) {}
    std::string_view persistTag() const override { return "Recordset"; }
    void persist(ByteWriter& w) const override {
        w.raw(kept_->bytes().data(), kept_->bytes().size());
    }
    size_t persistSize() const override { return kept_->bytes().size(); }

private:
    std::shared_ptr<const Snapshot> kept_;
};

// Where the log of changed rows stood before the rows were read.
struct Kept {
    std::string key;  // the list, the statement and its parameters
    int64_t revision = 0;
    int64_t logged = 0;
    std::shared_ptr<const Snapshot> snapshot;
};

// The lists kept in memory, the last handed out first. Two are kept: the
// list as a screen reads it and one other (its columns of other
// dimensions), so that a million rows are not held more than twice.
constexpr size_t kListsKept = 2;
std::mutex g_mutex;
std::list<Kept> g_kept;

// The statement and its parameters as one text: the same text is the same
// rows at the same revision. None for parameters that are not plain values.
std::optional<std::string> keyOf(std::string_view list, std::string_view sql,
                                 std::span<const Variant> params) {
    std::string key(list);
    key += '\x1F';
    key += sql;
    for (const Variant& p : params) {
        if (p.isObject() || p.isArray() || p.isBytes() || p.isError()) return std::nullopt;
        key += '\x1F';
        key += std::to_string(static_cast<int>(p.type()));
        key += ':';
        if (!p.isNull() && !p.isEmpty() && !p.isMissing()) key += p.toString();
    }
    return key;
}

std::optional<int64_t> revisionOf(Database& db, std::string_view list) {
    auto st = db.prepare("SELECT Revision FROM sys_revisions WHERE Name = ?1");
    st->bindText(1, list);
    if (!st->step() || st->isNull(0)) return std::nullopt;
    return st->int64(0);
}

// The last entry of the log of changed rows (0: none yet).
int64_t loggedOf(Database& db) {
    auto st = db.prepare("SELECT COALESCE(MAX(Seq), 0) FROM sys_revisionrows");
    return st->step() ? st->int64(0) : 0;
}

// The files of a database's lists: "<database>-lists/<list>-<hash of the key>.rows".
std::filesystem::path folderOf(std::string_view database) {
    return std::filesystem::path(std::string(database) + "-lists");
}
std::filesystem::path fileOf(std::string_view database, std::string_view list,
                             const std::string& key) {
    char hash[17];
    std::snprintf(hash, sizeof hash, "%016zx", std::hash<std::string>{}(key));
    return folderOf(database) / (std::string(list) + "-" + hash + ".rows");
}

// A file: "PLKS", the version (2), the revision, where the log of changed
// rows stood, the key and the bytes (their length first).
constexpr char kMagic[] = {'P', 'L', 'K', 'S'};
constexpr uint32_t kVersion = 2;

// The revision a file's head names, once its signature and version are
// read; none for a file of another kind or version.
std::optional<int64_t> headRevision(ByteReader& r) {
    for (char c : kMagic)
        if (r.u8() != static_cast<uint8_t>(c)) return std::nullopt;
    if (r.u32() != kVersion) return std::nullopt;
    return r.i64();
}

// The kept bytes of `key` in `file`, mapped, with the revision and the log
// they were read at; none when the file is missing, of another key, or not
// whole.
std::optional<Kept> readFile(const std::filesystem::path& file, const std::string& key) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    void* map = MAP_FAILED;
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0;
    if (regular)
        map = ::mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    ::close(fd);
    if (map == MAP_FAILED) return std::nullopt;
    const size_t mapped = static_cast<size_t>(st.st_size);
    size_t offset = 0;
    Kept kept;
    try {
        ByteReader r(std::span(static_cast<const uint8_t*>(map), mapped));
        const auto revision = headRevision(r);
        kept.revision = revision.value_or(0);
        kept.logged = revision ? r.i64() : 0;
        const bool same = revision && r.str() == key;
        const uint64_t size = same ? r.u64() : 0;
        if (same && size > 0 && size == r.remaining()) offset = mapped - size;
    } catch (const Error&) {
        offset = 0;
    }
    if (offset == 0) {
        ::munmap(map, mapped);
        return std::nullopt;
    }
    kept.key = key;
    kept.snapshot = std::make_shared<Snapshot>(map, mapped, offset);
    return kept;
}

// Writes the file whole under another name and then puts it in place, so
// a reader never meets half of one; false when it cannot be written.
bool writeFile(const std::filesystem::path& file, const std::string& key, int64_t revision,
               int64_t logged, std::span<const uint8_t> bytes) {
    static std::atomic<unsigned> serial{0};
    std::error_code ec;
    std::filesystem::create_directory(file.parent_path(), ec);
    if (ec) return false;
    const std::filesystem::path part =
        file.string() + ".part" + std::to_string(::getpid()) + "-" + std::to_string(++serial);
    const int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    Bytes head;
    ByteWriter w(head);
    for (char c : kMagic)
        w.u8(static_cast<uint8_t>(c));
    w.u32(kVersion);
    w.i64(revision);
    w.i64(logged);
    w.str(key);
    w.u64(bytes.size());
    auto whole = [fd](std::span<const uint8_t> b) {
        while (!b.empty()) {
            const ssize_t n = ::write(fd, b.data(), b.size());
            if (n <= 0) return false;
            b = b.subspan(static_cast<size_t>(n));
        }
        return true;
    };
    const bool written = whole(head) && whole(bytes);
    if (::close(fd) != 0 || !written || ::rename(part.c_str(), file.c_str()) != 0) {
        ::unlink(part.c_str());
        return false;
    }
    return true;
}

// The revision a file was written at, if it is a file of kept bytes.
std::optional<int64_t> revisionOfFile(const std::filesystem::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return std::nullopt;
    uint8_t head[16];
    const bool read = ::read(fd, head, sizeof head) == static_cast<ssize_t>(sizeof head);
    ::close(fd);
    if (!read) return std::nullopt;
    ByteReader r(head);
    return headRevision(r);
}

// Removes the files of `list` written at another revision than `revision`:
// revisions do not come back, so they will not be read again.
void removeOutOfDate(const std::filesystem::path& folder, std::string_view list, int64_t revision) {
    std::error_code ec;
    const std::string prefix = std::string(list) + "-";
    // Tidying never fails the answer.
    try {
        for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
            const std::string name = entry.path().filename().string();
            if (name.rfind(prefix, 0) != 0 || !name.ends_with(".rows")) continue;
            const auto written = revisionOfFile(entry.path());
            if (written && *written != revision) std::filesystem::remove(entry.path(), ec);
        }
    } catch (const std::filesystem::filesystem_error&) {
    }
}

// Keeps `kept` in memory and answers it as rows to write.
Ref<Persistable> handOut(Kept kept) {
    std::list<Kept> gone;
    std::lock_guard lock(g_mutex);
    std::erase_if(g_kept, [&](const Kept& k) { return k.key == kept.key; });
    auto snapshot = kept.snapshot;
    g_kept.push_front(std::move(kept));
    while (g_kept.size() > kListsKept)
        gone.splice(gone.end(), g_kept, std::prev(g_kept.end()));
    return makeRef<KeptRows>(std::move(snapshot));
}

// Rows read afresh, kept as they are written into the answer: from the
// answer's own bytes, so that keeping them takes no memory of its own.
class RowsToKeep final : public Persistable {
public:
    RowsToKeep(Ref<ColumnarRows> rows, std::string key, int64_t revision, int64_t logged,
               std::filesystem::path file, std::string list)
        : rows_(std::move(rows)),
          key_(std::move(key)),
          revision_(revision),
          logged_(logged),
          file_(std::move(file)),
          list_(std::move(list)) {}
    std::string_view persistTag() const override { return "Recordset"; }
    size_t persistSize() const override { return rows_->persistSize(); }
    void persist(ByteWriter& w) const override {
        const size_t start = w.size();
        rows_->persist(w);
        const std::span<const uint8_t> bytes(w.buffer().data() + start, w.size() - start);
        std::optional<Kept> kept;
        if (writeFile(file_, key_, revision_, logged_, bytes)) {
            kept = readFile(file_, key_);
            removeOutOfDate(file_.parent_path(), list_, revision_);
        }
        if (!kept || kept->revision != revision_)
            kept = Kept{key_, revision_, logged_,
                        std::make_shared<Snapshot>(Bytes(bytes.begin(), bytes.end()))};
        handOut(std::move(*kept));
    }

private:
    Ref<ColumnarRows> rows_;
    std::string key_;
    int64_t revision_, logged_;
    std::filesystem::path file_;
    std::string list_;
};

// A large list read afresh: its first half on `db`, its second at the same
// time on a connection of its own, where both see the list at its revision;
// else all of it on `db`. `select` is the list's statement, or the cheaper
// one of `cheaper`.
Ref<ColumnarRows> readAfresh(Database& db, std::string_view list, std::string_view select,
                             const ListOrder& order, std::span<const Variant> params,
                             std::span<const FieldDef> fields, const WholeRead& cheaper) {
    const std::string sql = std::string(cheaper.select.empty() ? select : cheaper.select) +
                            " ORDER BY " + std::string(order.orderBy);
    auto whole = [&] {
        return ColumnarRows::read(db, sql, params, fields, {}, {}, 0, cheaper.names);
    };
    auto count = db.prepare("SELECT COUNT(*) FROM " + std::string(order.table));
    if (!count->step() || count->int64(0) < static_cast<int64_t>(order.partsFrom)) return whole();
    auto middle =
        db.prepare("SELECT " + std::string(order.column) + " FROM " + std::string(order.table) +
                   " ORDER BY " + std::string(order.column) + " LIMIT 1 OFFSET ?1");
    middle->bindInt64(1, count->int64(0) / 2);
    if (!middle->step() || middle->isNull(0)) return whole();
    const Variant at(std::string(middle->text(0)));
    middle.reset();
    const std::string_view lists[] = {list};
    auto other = openAlike(db, lists);
    if (!other) return whole();
    return ColumnarRows::readInTwo(db, *other, order.orderBy, at, sql, params, fields, {}, {}, 0,
                                   {}, cheaper.names);
}

// The keys of the rows of a list that changed, each once, as the database
// holds them and as bytes; false past the most a list reads by itself, or
// for a key that is not a key.
class ChangedKeys {
public:
    explicit ChangedKeys(size_t most) : most_(most) {}
    bool add(std::string_view text) {
        const auto key = Guid::parse(text);
        if (!key) return false;
        if (!seen_.insert(std::string(text)).second) return true;
        if (bytes_.size() >= most_) return false;
        bytes_.push_back(key->bytes);
        // A key's text is of hexadecimal digits, dashes and braces alone:
        // quoted as it is.
        json_ += json_.empty() ? "[\"" : ",\"";
        json_.append(text);
        json_ += '"';
        return true;
    }
    bool empty() const noexcept { return bytes_.empty(); }
    // The keys as a JSON array of texts, for json_each.
    std::string json() const { return json_ + "]"; }
    std::span<const std::array<uint8_t, 16>> bytes() const noexcept { return bytes_; }

private:
    size_t most_;
    std::unordered_set<std::string> seen_;
    std::vector<std::array<uint8_t, 16>> bytes_;
    std::string json_;
};

// The rows of `kept` brought up to date with the rows of `list` changed
// since it was read (`select`'s rows of the keys logged after it, and of
// the rows that show a row of another table logged after it, in its
// order); none when anything else changed, too many rows did, or the log
// no longer reaches back to it.
Ref<ColumnarRows> readChanges(Database& db, std::string_view list, const Kept& kept,
                              std::string_view select, const ListOrder& order,
                              std::span<const Variant> params, std::span<const FieldDef> fields) {
    if (order.keyExpr.empty()) return {};
    // The log's oldest entry: past the list's, entries it needs are gone.
    auto oldest = db.prepare("SELECT COALESCE(MIN(Seq), 0) FROM sys_revisionrows");
    if (!oldest->step() || oldest->int64(0) > kept.logged + 1) return {};
    // The keys logged since, each once (a row changed logs its key before
    // and after), and the rows of other tables (Ref) whose name changed;
    // one of no key is a change of everything.
    auto logged = db.prepare(
        "SELECT DISTINCT Ref, Row_ID FROM sys_revisionrows WHERE Name = ?1 AND Seq > ?2");
    logged->bindText(1, list);
    logged->bindInt64(2, kept.logged);
    ChangedKeys keys(order.mostChanged);
    std::vector<std::pair<const ListReferrer*, std::string>> referred;
    while (logged->step()) {
        if (logged->isNull(1)) return {};
        if (logged->isNull(0)) {
            if (!keys.add(logged->text(1))) return {};
            continue;
        }
        const std::string_view table = logged->text(0);
        auto by = std::find_if(order.referrers.begin(), order.referrers.end(),
                               [&](const ListReferrer& r) { return r.table == table; });
        if (by == order.referrers.end()) return {};
        referred.emplace_back(&*by, std::string(logged->text(1)));
    }
    logged.reset();
    for (const auto& [by, key] : referred) {
        auto st =
            db.prepare(std::string(by->keys) + " LIMIT " + std::to_string(order.mostChanged + 1));
        st->bindText(1, key);
        while (st->step())
            if (!st->isNull(0) && !keys.add(st->text(0))) return {};
    }
    if (keys.empty()) return {};
    std::vector<Variant> all(params.begin(), params.end());
    all.emplace_back(keys.json());
    const std::string sql = std::string(select) + " WHERE " + std::string(order.keyExpr) +
                            " IN (SELECT value FROM json_each(?" + std::to_string(all.size()) +
                            ")) ORDER BY " + std::string(order.orderBy);
    auto rows = ColumnarRows::read(db, sql, all, fields);
    return ColumnarRows::merged(kept.snapshot->bytes(), *rows, order.keyField, order.column,
                                keys.bytes());
}

// Connections that read a part of a large read, kept open between reads:
// a connection opened afresh first touches every page it reads of the mapped
// file, which costs as much as the read. At most two of a database.
struct Spare {
    std::string database;
    std::unique_ptr<Database> db;
};
std::mutex g_spareMutex;
std::list<Spare> g_spare;

std::unique_ptr<Database> takeSpare(const std::string& database) {
    std::lock_guard lock(g_spareMutex);
    for (auto it = g_spare.begin(); it != g_spare.end(); ++it) {
        if (it->database != database) continue;
        auto db = std::move(it->db);
        g_spare.erase(it);
        return db;
    }
    return {};
}

void giveBack(std::string database, std::unique_ptr<Database> db) {
    db->rollback();
    std::lock_guard lock(g_spareMutex);
    if (std::count_if(g_spare.begin(), g_spare.end(),
                      [&](const Spare& s) { return s.database == database; }) < 2)
        g_spare.push_back({std::move(database), std::move(db)});
}

}  // namespace

std::shared_ptr<Database> openAlike(Database& db, std::span<const std::string_view> lists) {
    const std::string database = db.filePath();
    if (database.empty() || lists.empty()) return {};
    std::vector<std::optional<int64_t>> revisions;
    for (std::string_view list : lists) {
        revisions.push_back(revisionOf(db, list));
        if (!revisions.back()) return {};
    }
    // A spare connection first; one of other data (a file made again at the
    // same path) is closed, and one opened afresh.
    for (auto other = takeSpare(database); true; other = nullptr) {
        const bool spare = other != nullptr;
        try {
            if (!other) other = openSqlite(database);
            other->begin(false);
            // The other connection's view of the data starts with its first
            // read: the same revisions are the same data.
            bool same = true;
            for (size_t i = 0; i < lists.size() && same; ++i)
                same = revisionOf(*other, lists[i]) == revisions[i];
            if (same)
                return std::shared_ptr<Database>(other.release(), [database](Database* used) {
                    giveBack(database, std::unique_ptr<Database>(used));
                });
        } catch (const Error&) {
        }
        if (!spare) return {};
    }
}

Ref<Persistable> keptListRows(Database& db, std::string_view list, std::string_view select,
                              const ListOrder& order, std::span<const Variant> params,
                              std::span<const FieldDef> fields, const WholeRead& whole) {
    const std::string sql = std::string(select) + " ORDER BY " + std::string(order.orderBy);
    const std::string database = db.filePath();
    if (database.empty()) return ColumnarRows::read(db, sql, params, fields);
    // The revision, and where the log stands, are read before the rows:
    // rows newer than what they are kept under are only read again, never
    // taken for newer ones.
    const auto revision = revisionOf(db, list);
    auto keyText = keyOf(list, sql, params);
    if (!revision || !keyText) return ColumnarRows::read(db, sql, params, fields);
    std::string key = std::move(*keyText);
    std::optional<Kept> earlier;
    {
        std::lock_guard lock(g_mutex);
        for (auto it = g_kept.begin(); it != g_kept.end(); ++it) {
            if (it->key != key) continue;
            if (it->revision == *revision) {
                g_kept.splice(g_kept.begin(), g_kept, it);
                return makeRef<KeptRows>(it->snapshot);
            }
            // Out of date: brought up to date, or its memory goes back
            // before the list is read.
            earlier = std::move(*it);
            g_kept.erase(it);
            break;
        }
    }
    const auto file = fileOf(database, list, key);
    if (!earlier || !earlier->snapshot) earlier = readFile(file, key);
    if (earlier && earlier->revision == *revision) return handOut(std::move(*earlier));

    const int64_t logged = loggedOf(db);
    Ref<ColumnarRows> rows;
    if (earlier) {
        try {
            rows = readChanges(db, list, *earlier, select, order, params, fields);
        } catch (const Error&) {
            rows = {};  // read whole instead
        }
        earlier.reset();
    }
    if (!rows) rows = readAfresh(db, list, select, order, params, fields, whole);
    return makeRef<RowsToKeep>(std::move(rows), std::move(key), *revision, logged, file,
                               std::string(list));
}

void forgetKeptLists(std::string_view file) {
    std::list<Kept> gone;
    std::list<Spare> closed;
    {
        std::lock_guard lock(g_mutex);
        gone.swap(g_kept);
    }
    {
        std::lock_guard lock(g_spareMutex);
        closed.swap(g_spare);
    }
    if (file.empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(folderOf(file), ec);
}

}  // namespace pelta::bll

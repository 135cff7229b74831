// Internal storage of recordsets, shared by recordset.cpp, filter.cpp and
// recordset_io.cpp. Not for use outside platform/data.
//
// A Table holds the rows of a recordset and of all its clones: one typed
// column per field plus a null bitmap, and a status per row slot. A row is
// identified by its slot (row id) for as long as it lives; removed slots are
// never reused, so bookmarks stay valid. Text and bytes live in a per-column
// arena addressed by (offset, length); an edit appends the new value to the
// arena and repoints the row.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/automation/variant.h"
#include "platform/data/recordset.h"

namespace pelta::rsimpl {

// Row slot status: the public RowStatus values, and Removed for slots whose
// row is gone for good.
inline constexpr uint8_t kRemoved = 0xFF;

// The bytes of a text column's values, one after another. It grows by
// reallocation, which moves a large block by remapping its pages instead of
// copying them (a million rows' texts grow without being copied again and
// again).
class TextArena {
public:
    TextArena() = default;
    TextArena(const TextArena& other) { assign(other.data(), other.size()); }
    TextArena(TextArena&& other) noexcept
        : p_(std::exchange(other.p_, nullptr)),
          size_(std::exchange(other.size_, 0)),
          capacity_(std::exchange(other.capacity_, 0)) {}
    TextArena& operator=(const TextArena& other) {
        if (this != &other) assign(other.data(), other.size());
        return *this;
    }
    TextArena& operator=(TextArena&& other) noexcept {
        std::swap(p_, other.p_);
        std::swap(size_, other.size_);
        std::swap(capacity_, other.capacity_);
        return *this;
    }
    ~TextArena() { std::free(p_); }

    size_t size() const noexcept { return size_; }
    const char* data() const noexcept { return p_; }
    char* data() noexcept { return p_; }
    operator std::string_view() const noexcept { return {p_, size_}; }

    void append(std::string_view v) {
        if (v.empty()) return;
        if (size_ + v.size() > capacity_) grow(size_ + v.size());
        std::memcpy(p_ + size_, v.data(), v.size());
        size_ += v.size();
    }
    void assign(const char* bytes, size_t n) {
        size_ = 0;
        append({bytes, n});
    }

private:
    void grow(size_t needed) {
        const size_t capacity = std::max({needed, capacity_ * 2, size_t{64}});
        void* moved = std::realloc(p_, capacity);
        if (!moved) throw std::bad_alloc();
        p_ = static_cast<char*>(moved);
        capacity_ = capacity;
    }

    char* p_ = nullptr;
    size_t size_ = 0, capacity_ = 0;
};

struct TextSpan {
    uint32_t offset;
    uint32_t length;
};

struct Column {
    FieldType type = FieldType::Text;
    std::vector<uint64_t> nulls;  // bit set: Null
    std::vector<uint8_t> b;       // Boolean (0/1)
    std::vector<int32_t> i32;     // Long
    std::vector<double> f64;      // Double, Date
    std::vector<int64_t> i64;     // Currency (scaled)
    std::vector<Decimal> dec;     // Decimal
    std::vector<std::array<uint8_t, 16>> guid;
    TextArena arena;  // Text, LongText, Binary
    std::vector<TextSpan> spans;
    size_t garbage = 0;  // arena bytes no longer referenced
    // Rows may share their bytes (a repeated value written once): a value
    // is then never overwritten in place, and `garbage` is an estimate.
    bool shared = false;
    // A column keeps no values while every row of it is Null: its vectors
    // stay empty and this counts its rows (a million rows of a field no item
    // fills cost their Null bits alone). The first value stored makes it
    // hold a value per row (holdValues).
    uint32_t nullRows = 0;

    bool isNull(uint32_t row) const noexcept { return (nulls[row >> 6] >> (row & 63)) & 1; }
    void setNull(uint32_t row, bool null) noexcept {
        uint64_t bit = uint64_t{1} << (row & 63);
        if (null)
            nulls[row >> 6] |= bit;
        else
            nulls[row >> 6] &= ~bit;
    }
    std::string_view text(uint32_t row) const noexcept {
        const TextSpan s = spans[row];
        return {arena.data() + s.offset, s.length};
    }
    // Appends a slot holding Null.
    void appendNull();
    // Rows of the column, and those of them it holds a value for (all of
    // them, or none while every row is Null).
    size_t rows() const noexcept { return held() + nullRows; }
    size_t held() const noexcept;
    // Makes a column of no values hold one per row (zero, its rows still
    // Null), before a value is stored.
    void holdValues();
    void reserve(size_t rows);
    // Stores text/bytes for an existing slot (the old bytes become garbage).
    void setText(uint32_t row, std::string_view v);
};

bool isTextType(FieldType t) noexcept;

// Calls `f` with the member of Column that holds the values of a field of
// `type` (of a text field, its spans), as a pointer to member: one place
// that knows which vector is whose.
template <class F>
decltype(auto) onValues(FieldType type, F&& f) {
    switch (type) {
        case FieldType::Boolean:
            return f(&Column::b);
        case FieldType::Long:
            return f(&Column::i32);
        case FieldType::Double:
        case FieldType::Date:
            return f(&Column::f64);
        case FieldType::Currency:
            return f(&Column::i64);
        case FieldType::Decimal:
            return f(&Column::dec);
        case FieldType::Guid:
            return f(&Column::guid);
        default:
            return f(&Column::spans);
    }
}

// Gives a column's storage back, leaving it empty of its type.
void release(Column& c);

// Field names as keys: equal when they are without regard to case (the
// collation's folding), hashed alike then; looked up by string_view.
struct FieldNameHash {
    using is_transparent = void;
    size_t operator()(std::string_view name) const;
};
struct FieldNameEqual {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const;
};

// Values of a row as they were before it changed, for the fields that
// changed: a field not named here still holds the value it had.
using KeptValues = std::vector<std::pair<uint32_t, Variant>>;

struct Table {
    std::vector<FieldDef> defs;
    std::vector<Column> cols;
    std::vector<uint8_t> status;  // per slot: RowStatus or kRemoved
    // Values as of the last accept of the fields changed since, for rows
    // modified or deleted since.
    std::unordered_map<uint32_t, KeptValues> originals;
    // Field name -> index, names compared without regard to case.
    std::unordered_map<std::string, size_t, FieldNameHash, FieldNameEqual> byName;
    bool open = false;
    // Bumped whenever a row leaves or re-enters the visible set (delete,
    // batch accept/cancel, cancel of an added row), so views re-check.
    uint64_t epoch = 0;
    // Bumped when rows come back (batch cancel): views rebuild from scratch.
    uint64_t resetEpoch = 0;
    // Decimal fields: 10^(precision-scale), the first magnitude that does not fit.
    std::vector<Decimal> decimalLimit;

    uint32_t slots() const noexcept { return static_cast<uint32_t>(status.size()); }
    int find(std::string_view name) const noexcept;
    uint32_t appendRow();  // a New row of Nulls
    Variant get(size_t field, uint32_t row) const;
    // Converts and stores; raises MultipleStep when the value does not fit.
    void set(size_t field, uint32_t row, const Variant& v);
    // `pending`: what an edit of the row not yet updated changed; a row
    // already modified keeps from it the originals of the fields the edit
    // changed first.
    Variant original(size_t field, uint32_t row, const KeptValues* pending = nullptr) const;
    void restoreRow(uint32_t row, const KeptValues& values);
    void addField(FieldDef def);
    void openEmpty();
};

enum class FilterKind : uint8_t { None, Criteria, Pending, Bookmarks };

class Filter;

struct View {
    FilterKind kind = FilterKind::None;
    std::string criteria;
    std::shared_ptr<const Filter> compiled;
    std::vector<Variant> bookmarkList;
    std::string sortText;
    // Sorted order of all slots when a sort is set, else empty.
    std::vector<uint32_t> sortOrder;
    bool sorted = false;

    std::vector<uint32_t> ids;  // rows in view order (may hold rows no longer visible)
    int64_t pos = 0;            // -1: BOF; ids.size(): EOF
    bool ghost = false;         // current row vanished: logically just before ids[pos]
    uint64_t epochSeen = 0;
    uint64_t resetSeen = 0;
    uint32_t slotsSeen = 0;
    bool compact = true;  // every row of ids is visible

    mutable std::vector<uint32_t> posOf;  // row id -> position + 1 (0: absent)
    mutable bool posValid = false;

    EditMode edit = EditMode::None;
    uint32_t editRow = 0;
    // The fields the edit changed, with their values before it.
    KeptValues editBackup;
};

// What the view's edit in progress changed of `row`, or nothing.
const KeptValues* pendingEdit(const View& v, uint32_t row) noexcept;

// Bookmarks are Doubles holding row id + 1.
Variant makeBookmark(uint32_t row);
// The row id of a bookmark, or false when it is not one of `t`'s live rows.
bool bookmarkRow(const Table& t, const Variant& bm, uint32_t& row);

[[noreturn]] void raiseRs(int32_t number, std::string description);

// Whether rows of `b` can join those of `a`: the same fields by name, type
// and scale, in the same order.
bool sameFields(const Table& a, const Table& b) noexcept;
// Whether every field holds a value (or a Null) for each of `t`'s rows.
bool wholeRows(const Table& t) noexcept;

// The byte form's signature and the version written (recordset_io.cpp).
inline constexpr char kFormMagic[4] = {'P', 'L', 'R', 'S'};
inline constexpr uint32_t kFormVersion = 2;

// The rows of a recordset's byte form (Recordset::loadFrom's reading,
// recordset_load.cpp).
std::shared_ptr<Table> loadTable(ByteReader& r);
// The same in its parts, in the order of the bytes: the fields and the rows'
// status (the columns empty, `version` the form's), each column's values in
// turn (`n` rows), and the original values of changed rows.
std::shared_ptr<Table> loadHead(ByteReader& r, uint32_t& version);
void loadColumn(ByteReader& r, Column& c, size_t n, uint32_t version);
void loadOriginals(ByteReader& r, Table& t);

}  // namespace pelta::rsimpl

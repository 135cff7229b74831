// The byte form of recordsets (little-endian):
//
//   "PLRS" u32 version(1)
//   varint fieldCount, then per field: str name, u8 type, u32 definedSize,
//                                      u8 precision, u8 scale, u8 flags (1: nullable)
//   varint rowCount, then rowCount status bytes (RowStatus)
//   per field, a column of rowCount values: u8 kind, then
//     kind 1: nothing more, every value is Null;
//     kind 0, 2: null bitmap: ceil(rowCount / 64) u64 words (bit set: Null)
//     Boolean u8 | Long i32 | Double, Date f64 | Currency i64 |
//     Decimal 16 bytes (u64 lo, u32 hi, u8 scale, u8 negative, 2 zero bytes) |
//     Guid 16 bytes |
//     Text, LongText, Binary: varint arena size, arena bytes, then per row
//                             u32 offset and u32 length into the arena;
//                             of kind 2, per row only a u16 length, each
//                             value following the one before; of kind 3,
//                             varint count of values, each as u32 offset
//                             and u32 length, then per row a u16 index into
//                             them (0: empty, or Null)
//   varint count of rows with original values, then per such row:
//     varint row index, and per field a cell: u8 (0 value, 1 Null) and the
//     value as in the columns (text and bytes as varint length + bytes)
//
// Version 1, still read, had no kind byte: every column was of kind 0.
//
// One writer writes the form (FormatWriter below): Recordset::save for the
// rows of a recordset, RecordsetWriter for rows gathered without one.
// Columns are written and read as bulk copies. Loading checks every count
// against the bytes that remain before sizing anything by it, and every
// text span against its arena.
#include <algorithm>
#include <bit>
#include <cstring>
#include <unordered_map>

#include "platform/automation/error.h"
#include "platform/automation/guid.h"
#include "platform/data/recordset.h"
#include "platform/data/recordset_impl.h"
#include "platform/data/recordset_writer.h"
#include "platform/data/variant_bytes.h"

namespace pelta {

using namespace rsimpl;

static_assert(std::endian::native == std::endian::little, "the byte form is little-endian");

namespace {

size_t fixedSize(FieldType t) {
    switch (t) {
        case FieldType::Boolean:
            return 1;
        case FieldType::Long:
            return 4;
        case FieldType::Double:
        case FieldType::Date:
        case FieldType::Currency:
            return 8;
        case FieldType::Decimal:
        case FieldType::Guid:
            return 16;
        default:
            return 0;
    }
}

// A Decimal's 16 bytes.
void encodeDecimal(const Decimal& d, uint8_t* b) {
    const uint64_t lo = d.lo();
    const uint32_t hi = d.hi();
    std::memcpy(b, &lo, 8);
    std::memcpy(b + 8, &hi, 4);
    b[12] = static_cast<uint8_t>(d.scale());
    b[13] = d.negative() ? 1 : 0;
    b[14] = 0;
    b[15] = 0;
}

void putDecimal(ByteWriter& w, const Decimal& d) {
    uint8_t b[16];
    encodeDecimal(d, b);
    w.raw(b, 16);
}

template <class T>
void putVector(ByteWriter& w, const std::vector<T>& v, std::span<const uint32_t> rows, bool all) {
    if (all) {
        w.raw(v.data(), v.size() * sizeof(T));
        return;
    }
    for (uint32_t r : rows)
        w.raw(&v[r], sizeof(T));
}

// Whether every one of `n` rows of `c` (the first `n`, or those of `rows`)
// is Null: such a column is written as its kind alone.
bool everyRowNull(const Column& c, std::span<const uint32_t> rows, bool all, size_t n) {
    if (!all) {
        for (uint32_t r : rows)
            if (!c.isNull(r)) return false;
        return true;
    }
    if (c.held() == 0) return true;
    for (size_t w = 0; w < n / 64; ++w)
        if (c.nulls[w] != ~uint64_t{0}) return false;
    const uint64_t tail = (uint64_t{1} << (n & 63)) - 1;
    return (n & 63) == 0 || (c.nulls[n / 64] & tail) == tail;
}

// Whether the texts of `c`, written whole in the order of the rows, each
// follow the one before and are short: written as their lengths alone.
bool lengthsOnly(const Column& c, std::span<const uint32_t> rows, bool all, size_t n,
                 size_t slots) {
    if (!isTextType(c.type) || !(all || n == slots) || c.garbage * 4 > c.arena.size()) return false;
    uint64_t next = 0;
    for (size_t i = 0; i < n; ++i) {
        const TextSpan s = c.spans[all ? i : rows[i]];
        if (s.length == 0) continue;
        if (s.offset != next || s.length > UINT16_MAX) return false;
        next += s.length;
    }
    return next == c.arena.size();
}

// How a text column is written: each row's span (kind 0), its length alone
// (2), or its index into the values its rows share (3).
struct TextForm {
    uint8_t kind = 0;
    // Of kind 3: the values, the first standing for an empty text, and
    // where in them each offset of the arena stands.
    std::vector<TextSpan> values;
    std::vector<uint16_t> at;
};

// The different values of the texts of `c`, written whole in the order of
// the rows, when a column of many rows holds few (a type's name, a measure's
// code written once and shared): its rows are written as an index each.
// False when there are too many of them or too few rows.
bool dictionaryOf(const Column& c, std::span<const uint32_t> rows, bool all, size_t n, size_t slots,
                  TextForm& form) {
    constexpr size_t kFewestRows = 1024, kLargestArena = size_t{1} << 20;
    if (!isTextType(c.type) || !(all || n == slots) || n < kFewestRows ||
        c.arena.size() > kLargestArena || c.garbage * 4 > c.arena.size())
        return false;
    std::vector<uint16_t>& at = form.at;  // 0: not yet a value
    std::vector<TextSpan>& values = form.values;
    at.assign(c.arena.size(), 0);
    values.assign(1, TextSpan{0, 0});
    for (size_t i = 0; i < n; ++i) {
        const TextSpan s = c.spans[all ? i : rows[i]];
        if (s.length == 0) continue;
        uint16_t& index = at[s.offset];
        if (index == 0) {
            if (values.size() > UINT16_MAX) return false;
            index = static_cast<uint16_t>(values.size());
            values.push_back(s);
        } else if (values[index].length != s.length) {
            return false;  // another text at the same place: not a value shared
        }
    }
    form.kind = 3;
    return true;
}

// How the texts of `c` are written (`rows`, `all`, `n` as above).
TextForm textFormOf(const Column& c, std::span<const uint32_t> rows, bool all, size_t n,
                    size_t slots) {
    TextForm form;
    if (lengthsOnly(c, rows, all, n, slots))
        form.kind = 2;
    else if (!dictionaryOf(c, rows, all, n, slots, form))
        form = TextForm{};
    return form;
}

void putCell(ByteWriter& w, FieldType type, const Variant& v) {
    if (v.isNull()) {
        w.u8(1);
        return;
    }
    w.u8(0);
    switch (type) {
        case FieldType::Boolean:
            w.u8(v.rawBool() ? 1 : 0);
            break;
        case FieldType::Long:
            w.i32(v.rawLong());
            break;
        case FieldType::Double:
            w.f64(v.rawDouble());
            break;
        case FieldType::Date:
            w.f64(v.toDate().oa);
            break;
        case FieldType::Currency:
            w.i64(v.rawCurrency());
            break;
        case FieldType::Decimal:
            putDecimal(w, v.rawDecimal());
            break;
        case FieldType::Guid: {
            auto g = Guid::parse(v.str());
            std::array<uint8_t, 16> b = g ? g->bytes : std::array<uint8_t, 16>{};
            w.raw(b.data(), 16);
            break;
        }
        case FieldType::Text:
        case FieldType::LongText:
            w.str(v.str());
            break;
        case FieldType::Binary:
            w.blob(v.bytes());
            break;
    }
}

}  // namespace

namespace {

// At least the bytes the byte form of `n` rows of `t` takes (header, every
// field's column, the original values of changed rows, `view`'s edit in
// progress among them), and little more.
size_t byteBound(const Table& t, size_t n, const View* view) {
    size_t bound = 64 + n;
    for (size_t f = 0; f < t.defs.size(); ++f) {
        bound += t.defs[f].name.size() + 16 + (n + 63) / 64 * 8;
        const Column& c = t.cols[f];
        // Texts: the arena whole, or its live bytes once mostly garbage;
        // bytes rows share are gathered once per row.
        size_t texts = c.arena.size() - (c.garbage * 4 > c.arena.size() ? c.garbage : 0);
        if (c.shared && isTextType(c.type)) {
            size_t all = 0;
            for (const TextSpan& s : c.spans)
                all += s.length;
            texts = std::max(c.arena.size(), all);
        }
        bound += isTextType(c.type) ? n * sizeof(TextSpan) + texts + 10 : n * fixedSize(c.type);
    }
    // A changed row's originals: its index and a cell per field, a text one
    // no longer than the longer of its kept and its current value.
    for (const auto& [row, kept] : t.originals) {
        bound += 10;
        for (size_t f = 0; f < t.defs.size(); ++f) {
            const Column& c = t.cols[f];
            if (!isTextType(c.type)) {
                bound += 1 + 16;
                continue;
            }
            size_t longest = row < c.spans.size() ? c.spans[row].length : 0;
            for (const auto& [field, value] : kept)
                if (field == f) longest = std::max(longest, variantSize(value));
            if (const KeptValues* pending = view ? pendingEdit(*view, row) : nullptr)
                for (const auto& [field, value] : *pending)
                    if (field == f) longest = std::max(longest, variantSize(value));
            bound += 1 + 10 + longest;
        }
    }
    return bound;
}

// The one writer of the byte form: the rows `rows` of a table (every slot
// when `all`) in the order of the form, the header first, then each field's
// column, then the original values. Recordset::save and RecordsetWriter both
// write through it.
class FormatWriter {
public:
    // `view`: the recordset's, whose edit in progress a modified row's
    // originals take into account.
    FormatWriter(ByteWriter& w, const Table& t, std::vector<uint32_t> rows, bool all,
                 const View* view = nullptr)
        : w_(w),
          t_(t),
          view_(view),
          rows_(std::move(rows)),
          all_(all),
          n_(all ? t.slots() : rows_.size()) {}

    // Room for the whole recordset at once. A buffer that must grow for it
    // grows by half again at least, so that a bag holding many recordsets
    // whose sizes were not told ahead moves its bytes a few times, not once
    // per recordset.
    void reserve() {
        Bytes& buffer = w_.buffer();
        const size_t need = w_.size() + byteBound(t_, n_, view_);
        if (need > buffer.capacity())
            buffer.reserve(std::max(need, buffer.capacity() + buffer.capacity() / 2));
    }

    // The signature, the version, the fields, the row count and the rows'
    // statuses.
    void header() {
        w_.raw(kFormMagic, 4);
        w_.u32(kFormVersion);
        w_.varint(t_.defs.size());
        for (const FieldDef& d : t_.defs) {
            w_.str(d.name);
            w_.u8(static_cast<uint8_t>(d.type));
            w_.u32(d.definedSize);
            w_.u8(d.precision);
            w_.u8(d.scale);
            w_.u8(d.nullable ? 1 : 0);
        }
        w_.varint(n_);
        if (all_)
            w_.raw(t_.status.data(), n_);
        else
            for (uint32_t r : rows_)
                w_.u8(t_.status[r]);
    }

    // The column of field `f`: its kind, then its null bitmap and its values
    // unless every one is Null.
    void column(size_t f) {
        const Column& c = t_.cols[f];
        if (everyRowNull(c, rows_, all_, n_)) {
            w_.u8(1);
            return;
        }
        const TextForm form = textFormOf(c, rows_, all_, n_, t_.slots());
        w_.u8(form.kind);
        const size_t words = (n_ + 63) / 64;
        if (all_) {
            w_.raw(c.nulls.data(), words * 8);
        } else {
            std::vector<uint64_t> bits(words);
            for (size_t i = 0; i < n_; ++i)
                if (c.isNull(rows_[i])) bits[i >> 6] |= uint64_t{1} << (i & 63);
            w_.raw(bits.data(), words * 8);
        }
        switch (c.type) {
            case FieldType::Boolean:
                putVector(w_, c.b, rows_, all_);
                break;
            case FieldType::Long:
                putVector(w_, c.i32, rows_, all_);
                break;
            case FieldType::Double:
            case FieldType::Date:
                putVector(w_, c.f64, rows_, all_);
                break;
            case FieldType::Currency:
                putVector(w_, c.i64, rows_, all_);
                break;
            case FieldType::Decimal: {
                // Encoded in place, the column at once.
                Bytes& buffer = w_.buffer();
                const size_t at = buffer.size();
                buffer.resize(at + n_ * 16);
                uint8_t* p = buffer.data() + at;
                for (size_t i = 0; i < n_; ++i, p += 16)
                    encodeDecimal(all_ ? c.dec[i] : c.dec[rows_[i]], p);
                break;
            }
            case FieldType::Guid:
                putVector(w_, c.guid, rows_, all_);
                break;
            case FieldType::Text:
            case FieldType::LongText:
            case FieldType::Binary:
                if (form.kind == 2)
                    lengthsOf(c);
                else if (form.kind == 3)
                    indexesOf(c, form);
                else
                    texts(c);
                break;
        }
    }

    // Original values of modified and deleted rows, by saved index.
    void originals() {
        std::vector<std::pair<uint32_t, uint32_t>> orig;  // saved index, row
        if (!t_.originals.empty()) {
            if (all_) {
                for (const auto& [r, vals] : t_.originals)
                    if (t_.status[r] != kRemoved) orig.emplace_back(r, r);
            } else {
                for (size_t i = 0; i < rows_.size(); ++i) {
                    if (t_.originals.count(rows_[i]))
                        orig.emplace_back(static_cast<uint32_t>(i), rows_[i]);
                }
            }
            std::sort(orig.begin(), orig.end());
        }
        w_.varint(orig.size());
        // A field the row kept no value of holds its original still.
        for (const auto& [index, row] : orig) {
            w_.varint(index);
            for (size_t f = 0; f < t_.defs.size(); ++f)
                putCell(w_, t_.defs[f].type,
                        t_.original(f, row, view_ ? pendingEdit(*view_, row) : nullptr));
        }
    }

private:
    // The arena whole and each row's length.
    void lengthsOf(const Column& c) {
        w_.varint(c.arena.size());
        w_.raw(c.arena.data(), c.arena.size());
        Bytes& buffer = w_.buffer();
        const size_t at = buffer.size();
        buffer.resize(at + n_ * 2);
        uint8_t* p = buffer.data() + at;
        for (size_t i = 0; i < n_; ++i, p += 2) {
            const auto length = static_cast<uint16_t>(c.spans[all_ ? i : rows_[i]].length);
            std::memcpy(p, &length, 2);
        }
    }

    // The arena whole, its different values and each row's index into them.
    void indexesOf(const Column& c, const TextForm& form) {
        w_.varint(c.arena.size());
        w_.raw(c.arena.data(), c.arena.size());
        w_.varint(form.values.size());
        w_.raw(form.values.data(), form.values.size() * sizeof(TextSpan));
        Bytes& buffer = w_.buffer();
        const size_t from = buffer.size();
        buffer.resize(from + n_ * 2);
        uint8_t* p = buffer.data() + from;
        for (size_t i = 0; i < n_; ++i, p += 2) {
            const TextSpan s = c.spans[all_ ? i : rows_[i]];
            const uint16_t index = s.length ? form.at[s.offset] : 0;
            std::memcpy(p, &index, 2);
        }
    }

    void texts(const Column& c) {
        auto rowAt = [&](size_t i) { return all_ ? static_cast<uint32_t>(i) : rows_[i]; };
        // Every row, in its order or another (a sorted writer's): the arena
        // whole, so that bytes rows share stay shared.
        if ((all_ || n_ == t_.slots()) && c.garbage * 4 <= c.arena.size()) {
            w_.varint(c.arena.size());
            w_.raw(c.arena.data(), c.arena.size());
            if (all_) {
                w_.raw(c.spans.data(), n_ * sizeof(TextSpan));
            } else {
                for (size_t i = 0; i < n_; ++i)
                    w_.raw(&c.spans[rowAt(i)], sizeof(TextSpan));
            }
            return;
        }
        // Gather only the live bytes.
        uint64_t total = 0;
        for (size_t i = 0; i < n_; ++i)
            total += c.spans[rowAt(i)].length;
        w_.varint(total);
        for (size_t i = 0; i < n_; ++i) {
            auto s = c.text(rowAt(i));
            w_.raw(s.data(), s.size());
        }
        uint32_t off = 0;
        for (size_t i = 0; i < n_; ++i) {
            TextSpan s{off, c.spans[rowAt(i)].length};
            w_.raw(&s, sizeof s);
            off += s.length;
        }
    }

    ByteWriter& w_;
    const Table& t_;
    const View* view_;
    const std::vector<uint32_t> rows_;
    const bool all_;
    const size_t n_;
};

}  // namespace

void Recordset::persist(ByteWriter& w) const {
    const Table& t = *table_;
    if (!t.open)
        raiseRs(rserr::ObjectClosed, "Operation is not allowed when the recordset is closed");
    // Which rows: see the header.
    std::vector<uint32_t> rows;
    bool all = false;
    const View& v = *view_;
    if (v.kind == FilterKind::None) {
        all = true;
        for (uint8_t st : t.status)
            if (st == kRemoved) all = false;
        if (!all) {
            for (uint32_t r = 0; r < t.slots(); ++r)
                if (t.status[r] != kRemoved) rows.push_back(r);
        }
    } else {
        for (uint32_t r : v.ids) {
            uint8_t st = t.status[r];
            if (st == kRemoved) continue;
            if (v.kind == FilterKind::Pending ? st == static_cast<uint8_t>(RowStatus::Unmodified)
                                              : st == static_cast<uint8_t>(RowStatus::Deleted))
                continue;
            rows.push_back(r);
        }
        std::sort(rows.begin(), rows.end());
    }
    FormatWriter out(w, t, std::move(rows), all, &v);
    out.reserve();
    out.header();
    for (size_t f = 0; f < t.defs.size(); ++f)
        out.column(f);
    out.originals();
}

size_t Recordset::persistSize() const {
    const Table& t = *table_;
    if (!t.open) return 0;
    // persist() writes every slot without a filter, else at most the view's rows.
    const View& v = *view_;
    return byteBound(t, v.kind == FilterKind::None ? t.slots() : v.ids.size(), &v);
}

// --- Rows written without a recordset ----------------------------------------

namespace {

// Marks slot `row` of `c` as holding a value or Null; the bitmap grows by a
// word every 64 rows, as a recordset's does.
void markRow(Column& c, size_t row, bool null) {
    if ((row >> 6) >= c.nulls.size()) c.nulls.push_back(0);
    if (null) c.nulls[row >> 6] |= uint64_t{1} << (row & 63);
}

// Column `f` of `t`, holding a value per row, for a value appended.
Column& holding(Table& t, size_t f) {
    Column& c = t.cols[f];
    c.holdValues();
    return c;
}

}  // namespace

// The text values of each field seen so far, by hash, where they stand in
// the field's arena. A field is watched over its first values and left
// alone when fewer than half of them repeat, or when it holds too many
// different ones.
struct RecordsetWriter::Repeats {
    static constexpr size_t kLongest = 64;
    static constexpr uint32_t kWatched = 4096;
    static constexpr size_t kMostValues = 65536;
    struct Field {
        std::unordered_map<uint64_t, TextSpan> seen;
        uint32_t tries = 0, hits = 0;
        bool off = false;
    };
    std::vector<Field> fields;

    // Where an earlier value equal to `v` stands in `c`'s arena; else false,
    // and `v` is remembered as about to be appended.
    bool find(size_t f, const Column& c, std::string_view v, TextSpan& at) {
        Field& s = fields[f];
        if (s.off || v.empty() || v.size() > kLongest) return false;
        ++s.tries;
        const uint64_t h = std::hash<std::string_view>{}(v);
        const TextSpan next{static_cast<uint32_t>(c.arena.size()), static_cast<uint32_t>(v.size())};
        auto [it, added] = s.seen.try_emplace(h, next);
        if (!added) {
            const TextSpan e = it->second;
            if (e.length == v.size() &&
                std::memcmp(c.arena.data() + e.offset, v.data(), e.length) == 0) {
                ++s.hits;
                at = e;
                return true;
            }
            return false;  // another value of the same hash: written as it is
        }
        if ((s.tries >= kWatched && s.hits * 2 < s.tries) || s.seen.size() > kMostValues) {
            s.off = true;
            s.seen = {};
        }
        return false;
    }
};

RecordsetWriter::RecordsetWriter(std::span<const FieldDef> fields)
    : table_(std::make_unique<Table>()), repeats_(std::make_unique<Repeats>()) {
    for (const FieldDef& f : fields)
        table_->addField(f);
    repeats_->fields.resize(table_->defs.size());
}
RecordsetWriter::RecordsetWriter(RecordsetWriter&&) noexcept = default;
RecordsetWriter& RecordsetWriter::operator=(RecordsetWriter&&) noexcept = default;
RecordsetWriter::~RecordsetWriter() = default;

size_t RecordsetWriter::fieldCount() const noexcept {
    return table_->defs.size();
}

const FieldDef& RecordsetWriter::field(size_t f) const {
    return table_->defs.at(f);
}

int RecordsetWriter::fieldIndex(std::string_view name) const noexcept {
    return table_->find(name);
}

size_t RecordsetWriter::rowCount() const noexcept {
    return table_->slots();
}

void RecordsetWriter::reserve(size_t rows) {
    table_->status.reserve(rows);
    for (Column& c : table_->cols)
        c.reserve(rows);
}

void RecordsetWriter::appendNull(size_t f) {
    table_->cols[f].appendNull();
}

void RecordsetWriter::appendBoolean(size_t f, bool v) {
    Column& c = holding(*table_, f);
    markRow(c, c.b.size(), false);
    c.b.push_back(v ? 1 : 0);
}

void RecordsetWriter::appendLong(size_t f, int32_t v) {
    Column& c = holding(*table_, f);
    markRow(c, c.i32.size(), false);
    c.i32.push_back(v);
}

void RecordsetWriter::appendDouble(size_t f, double v) {
    Column& c = holding(*table_, f);
    markRow(c, c.f64.size(), false);
    c.f64.push_back(v);
}

void RecordsetWriter::appendCurrency(size_t f, int64_t scaled) {
    Column& c = holding(*table_, f);
    markRow(c, c.i64.size(), false);
    c.i64.push_back(scaled);
}

void RecordsetWriter::appendDecimal(size_t f, const Decimal& v) {
    Column& c = holding(*table_, f);
    markRow(c, c.dec.size(), false);
    const uint8_t scale = table_->defs[f].scale;
    c.dec.push_back(v.scale() > scale ? v.round(scale) : v);
}

void RecordsetWriter::appendGuid(size_t f, const std::array<uint8_t, 16>& bytes) {
    Column& c = holding(*table_, f);
    markRow(c, c.guid.size(), false);
    c.guid.push_back(bytes);
}

void RecordsetWriter::appendText(size_t f, std::string_view v) {
    Column& c = holding(*table_, f);
    TextSpan repeated;
    if (repeats_->find(f, c, v, repeated)) {
        markRow(c, c.spans.size(), false);
        c.spans.push_back(repeated);
        return;
    }
    if (c.arena.size() + v.size() > UINT32_MAX)
        raiseRs(rserr::MultipleStep, "The text storage of the recordset is full");
    markRow(c, c.spans.size(), false);
    c.spans.push_back({static_cast<uint32_t>(c.arena.size()), static_cast<uint32_t>(v.size())});
    c.arena.append(v);
}

void RecordsetWriter::endRow() {
    table_->status.push_back(static_cast<uint8_t>(RowStatus::Unmodified));
}

namespace {

// Rows `a` and `b` of a column: below zero when a comes first.
int compareRows(const Column& c, uint32_t a, uint32_t b) {
    const bool na = c.isNull(a), nb = c.isNull(b);
    if (na || nb) return na == nb ? 0 : na ? -1 : 1;
    auto order = [](auto x, auto y) { return x < y ? -1 : y < x ? 1 : 0; };
    switch (c.type) {
        case FieldType::Boolean:
            return order(c.b[a], c.b[b]);
        case FieldType::Long:
            return order(c.i32[a], c.i32[b]);
        case FieldType::Double:
        case FieldType::Date:
            return order(c.f64[a], c.f64[b]);
        case FieldType::Currency:
            return order(c.i64[a], c.i64[b]);
        case FieldType::Decimal:
            return order(c.dec[a], c.dec[b]);
        case FieldType::Guid:
            return std::memcmp(c.guid[a].data(), c.guid[b].data(), 16);
        default:
            return c.text(a).compare(c.text(b));
    }
}

}  // namespace

void RecordsetWriter::sortBy(std::span<const size_t> fields) {
    Table& t = *table_;
    std::vector<const Column*> by;
    for (size_t f : fields)
        by.push_back(&t.cols.at(f));
    for (const Column* c : by)
        if (c->rows() != t.slots())
            raise(errc::InvalidProcedureCall, "The rows are not whole", "RecordsetWriter");
    std::vector<uint32_t> order(t.slots());
    for (uint32_t r = 0; r < order.size(); ++r)
        order[r] = r;
    std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
        for (const Column* c : by)
            if (int d = compareRows(*c, a, b)) return d < 0;
        return false;
    });
    order_ = std::move(order);
}

void RecordsetWriter::append(RecordsetWriter&& rest) {
    auto refuse = [](const char* why) {
        raise(errc::InvalidProcedureCall, why, "RecordsetWriter");
    };
    if (written_ || rest.written_ || !order_.empty() || !rest.order_.empty())
        refuse("Rows sorted or written are not appended to");
    Table& t = *table_;
    Table& r = *rest.table_;
    if (!sameFields(t, r)) refuse("The rows appended are of other fields");
    if (!wholeRows(t) || !wholeRows(r)) refuse("The rows are not whole");
    const uint32_t base = t.slots(), more = r.slots();
    for (size_t f = 0; f < t.defs.size(); ++f) {
        Column& c = t.cols[f];
        Column& o = r.cols[f];
        if (c.held() == 0 && o.held() == 0) {
            // Nulls after Nulls: counted still.
            for (uint32_t row = 0; row < more; ++row)
                c.appendNull();
            release(o);
            continue;
        }
        c.holdValues();
        o.holdValues();
        if (!isTextType(c.type)) {
            onValues(c.type, [&](auto values) {
                (c.*values).insert((c.*values).end(), (o.*values).begin(), (o.*values).end());
            });
        } else {
            const size_t shift = c.arena.size();
            if (shift + o.arena.size() > UINT32_MAX)
                raiseRs(rserr::MultipleStep, "The text storage of the recordset is full");
            c.arena.append(o.arena);
            c.spans.reserve(c.spans.size() + o.spans.size());
            // A Null's span is {0, 0}, wherever it stands.
            for (uint32_t row = 0; row < more; ++row) {
                const TextSpan s = o.spans[row];
                c.spans.push_back(
                    o.isNull(row) ? s
                                  : TextSpan{static_cast<uint32_t>(s.offset + shift), s.length});
            }
        }
        // The Null bits of the rows appended, from row `base` on.
        c.nulls.resize((static_cast<size_t>(base) + more + 63) / 64, 0);
        for (uint32_t row = 0; row < more; ++row)
            if (o.isNull(row)) c.setNull(base + row, true);
        release(o);
    }
    t.status.insert(t.status.end(), r.status.begin(), r.status.end());
    r.status.clear();
}

size_t RecordsetWriter::byteSize() const {
    const Table& t = *table_;
    const size_t n = t.slots();
    size_t size = 4 + 4 + varintSize(t.defs.size()) + varintSize(n) + n + 1;
    for (size_t f = 0; f < t.defs.size(); ++f) {
        const FieldDef& d = t.defs[f];
        const Column& c = t.cols[f];
        size += varintSize(d.name.size()) + d.name.size() + 8 + 1;
        if (everyRowNull(c, {}, true, n)) continue;
        size += (n + 63) / 64 * 8;
        const TextForm form = textFormOf(c, order_, order_.empty(), n, n);
        const size_t span = form.kind == 0 ? 8 : 2;
        if (form.kind == 3)
            size += varintSize(form.values.size()) + form.values.size() * sizeof(TextSpan);
        size += isTextType(c.type) ? varintSize(c.arena.size()) + c.arena.size() + n * span
                                   : n * fixedSize(c.type);
    }
    return size;
}

void RecordsetWriter::write(ByteWriter& w) {
    if (written_)
        raise(errc::InvalidProcedureCall, "The rows were written already", "RecordsetWriter");
    Table& t = *table_;
    for (size_t f = 0; f < t.defs.size(); ++f)
        if (t.cols[f].rows() != t.slots())
            raise(errc::InvalidProcedureCall,
                  "The field " + t.defs[f].name + " holds " + std::to_string(t.cols[f].rows()) +
                      " values of its kind for " + std::to_string(t.slots()) + " rows",
                  "RecordsetWriter");
    written_ = true;
    // The bag that holds the rows sized its buffer by byteSize().
    const bool all = order_.empty();
    FormatWriter out(w, t, std::move(order_), all);
    out.header();
    for (size_t f = 0; f < t.defs.size(); ++f) {
        out.column(f);
        // Written once: what is written need not be kept.
        release(t.cols[f]);
    }
    out.originals();
}

Bytes Recordset::save() const {
    Bytes out;
    ByteWriter w(out);
    persist(w);
    return out;
}

}  // namespace pelta

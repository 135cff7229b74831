// Recordsets read from their byte form (recordset_io.cpp writes it and
// describes it): every count is checked against the bytes that remain
// before anything is sized by it, and every text span against its arena.
#include <bit>
#include <cstring>

#include "platform/automation/error.h"
#include "platform/automation/guid.h"
#include "platform/data/recordset.h"
#include "platform/data/recordset_impl.h"

namespace pelta {

using namespace rsimpl;

namespace {

Decimal getDecimal(ByteReader& r, const uint8_t* b) {
    // Sixteen bytes: a 64-bit low part, a 32-bit high part, the scale at byte 12 and the sign at
    // byte 13, which must be 0 or 1. Bytes 14 and 15 must be zero.
    if (b[12] > Decimal::kMaxScale || b[13] > 1 || b[14] || b[15])
        r.fail("malformed decimal value");
    uint64_t lo;
    uint32_t hi;
    std::memcpy(&lo, b, 8);
    std::memcpy(&hi, b + 8, 4);
    return Decimal::fromParts(lo, hi, b[12], b[13] != 0);
}

// Taking the bytes first means the count is checked against what remains before the vector is
// sized by it. The copy is raw, so elements keep the byte order in which they were written.
template <class T>
void getVector(ByteReader& r, std::vector<T>& v, size_t n) {
    auto b = r.take(n * sizeof(T));
    v.resize(n);
    // Skipping the copy when n is 0 keeps memcpy away from the data pointer of an empty vector.
    if (n) std::memcpy(v.data(), b.data(), n * sizeof(T));
}

// A leading flag of 1 means Null and 0 means a value of the field's type follows. Any other flag
// ends the load.
Variant getCell(ByteReader& r, FieldType type) {
    uint8_t flag = r.u8();
    if (flag == 1) return Variant::null();
    if (flag != 0) r.fail("malformed cell flag");
    switch (type) {
        case FieldType::Boolean:
            return Variant(r.u8() != 0);
        case FieldType::Long:
            return Variant(r.i32());
        case FieldType::Double:
            return Variant(r.f64());
        case FieldType::Date:
            return Variant(Date{r.f64()});
        case FieldType::Currency:
            return Variant(Currency{r.i64()});
        case FieldType::Decimal:
            return Variant(getDecimal(r, r.take(16).data()));
        case FieldType::Guid: {
            Guid g;
            std::memcpy(g.bytes.data(), r.take(16).data(), 16);
            // A Guid cell comes back as its string form, not as the Guid itself.
            return Variant(g.toString());
        }
        case FieldType::Text:
        case FieldType::LongText:
            return Variant(std::string(r.str()));
        case FieldType::Binary: {
            auto b = r.blob();
            return Variant(Bytes(b.begin(), b.end()));
        }
    }
    // Reached only when the type matches none of the cases above, since fail does not return.
    r.fail("malformed field type");
}

}  // namespace

namespace rsimpl {

std::shared_ptr<Table> loadHead(ByteReader& r, uint32_t& version) {
    auto magic = r.take(4);
    if (std::memcmp(magic.data(), kFormMagic, 4) != 0) r.fail("not a recordset");
    version = r.u32();
    // Version 1 is still accepted. loadColumn reads no kind byte for it.
    if (version != kFormVersion && version != 1)
        r.fail("unsupported recordset version " + std::to_string(version));

    auto table = std::make_shared<Table>();
    Table& t = *table;
    const size_t fields = r.length(9);
    for (size_t f = 0; f < fields; ++f) {
        FieldDef d;
        d.name.assign(r.str());
        uint8_t type = r.u8();
        // Any type value above Binary is rejected before the cast, so d.type always holds a listed
        // type.
        if (type > static_cast<uint8_t>(FieldType::Binary)) r.fail("unknown field type");
        d.type = static_cast<FieldType>(type);
        d.definedSize = r.u32();
        d.precision = r.u8();
        d.scale = r.u8();
        uint8_t flags = r.u8();
        if (flags > 1) r.fail("malformed field flags");
        d.nullable = flags & 1;
        // Errors from addField, such as one it raises on a bad definition, are turned into a
        // format failure of the reader.
        try {
            t.addField(std::move(d));
        } catch (const Error& e) {
            r.fail(e.description());
        }
    }
    t.openEmpty();

    // One status byte per row, so the row count is also the table's length. Row indexes are later
    // stored as uint32_t, which is why UINT32_MAX is refused.
    const size_t n = r.length(1);
    if (n >= UINT32_MAX) r.fail("too many rows");
    auto status = r.take(n);
    t.status.assign(status.begin(), status.end());
    for (uint8_t st : t.status)
        if (st > static_cast<uint8_t>(RowStatus::Deleted)) r.fail("malformed row status");
    return table;
}

void loadColumn(ByteReader& r, Column& c, size_t n, uint32_t version) {
    // One null bit per row, rounded up to whole words. For example, 100 rows take 2 words.
    const size_t words = (n + 63) / 64;
    const uint8_t kind = version == 1 ? 0 : r.u8();
    // Kind 0 holds plain values and 1 means all rows are Null. Kinds 2 and 3 are packed forms
    // allowed only for text types.
    if (kind > 3 || (kind >= 2 && !isTextType(c.type))) r.fail("malformed column kind");
    if (kind == 1) {
        // Every row Null, and no values kept.
        c.nulls.assign(words, ~uint64_t{0});
        // Clears the bits past the last row. With 100 rows, the last word keeps only 36 bits,
        // under the mask (1 << 36) - 1. With 0 rows there are no words, and n & 63 is 0, so back()
        // is never called on an empty vector.
        if (n & 63) c.nulls.back() &= (uint64_t{1} << (n & 63)) - 1;
        c.nullRows = static_cast<uint32_t>(n);
        return;
    }
    getVector(r, c.nulls, words);
    if (n & 63) c.nulls.back() &= (uint64_t{1} << (n & 63)) - 1;
    switch (c.type) {
        case FieldType::Boolean:
            getVector(r, c.b, n);
            // Any nonzero byte becomes 1, so stored booleans are exactly 0 or 1.
            for (auto& b : c.b)
                b = b != 0;
            break;
        case FieldType::Long:
            getVector(r, c.i32, n);
            break;
        case FieldType::Double:
        case FieldType::Date:
            getVector(r, c.f64, n);
            break;
        case FieldType::Currency:
            getVector(r, c.i64, n);
            break;
        case FieldType::Decimal: {
            // All decimal bytes are taken at once, then each 16-byte value is checked by
            // getDecimal.
            auto b = r.take(n * 16);
            c.dec.reserve(n);
            for (size_t i = 0; i < n; ++i)
                c.dec.push_back(getDecimal(r, b.data() + i * 16));
            break;
        }
        case FieldType::Guid:
            getVector(r, c.guid, n);
            break;
        case FieldType::Text:
        case FieldType::LongText:
        case FieldType::Binary: {
            const size_t size = r.length(1);
            // The arena is capped at UINT32_MAX because span offsets are 32-bit.
            if (size > UINT32_MAX) r.fail("text column too large");
            auto a = r.take(size);
            c.arena.assign(reinterpret_cast<const char*>(a.data()), a.size());
            if (kind == 3) {
                // Rows that share their values: an index each.
                const size_t count = r.length(8);
                // A uint16_t index can name at most 65536 values. An empty value list is refused,
                // since no row index could then be valid.
                if (count == 0 || count > size_t{UINT16_MAX} + 1) r.fail("malformed text values");
                std::vector<TextSpan> values;
                getVector(r, values, count);
                for (const TextSpan& s : values)
                    if (uint64_t{s.offset} + s.length > size) r.fail("text outside its column");
                auto indexes = r.take(n * 2);
                c.spans.resize(n);
                for (size_t i = 0; i < n; ++i) {
                    uint16_t index;
                    std::memcpy(&index, indexes.data() + i * 2, 2);
                    // Each row's two-byte index is checked against the value list before its span
                    // is copied in.
                    if (index >= count) r.fail("text outside its column");
                    c.spans[i] = values[index];
                }
                c.shared = true;
                break;
            }
            if (kind == 2) {
                // Each value after the one before, to the arena's end.
                auto lengths = r.take(n * 2);
                c.spans.resize(n);
                uint64_t at = 0;
                for (size_t i = 0; i < n; ++i) {
                    uint16_t length;
                    std::memcpy(&length, lengths.data() + i * 2, 2);
                    // The offset is clamped to size so it fits in 32 bits even when the running
                    // total overshoots. The check after the loop then fails such input. For
                    // example, lengths 3, 0 and 5 give offsets 0, 3 and 3, and the arena must be
                    // exactly 8 bytes.
                    c.spans[i] = {static_cast<uint32_t>(std::min<uint64_t>(at, size)), length};
                    at += length;
                }
                if (at != size) r.fail("text outside its column");
                break;
            }
            getVector(r, c.spans, n);
            // Rows share bytes unless each value follows the one before.
            uint64_t next = 0;
            for (const TextSpan& s : c.spans) {
                if (uint64_t{s.offset} + s.length > size) r.fail("text outside its column");
                // Empty spans are skipped, so their offsets neither mark the column as shared nor
                // move the expected next offset.
                if (s.length == 0) continue;
                if (s.offset != next) c.shared = true;
                next = uint64_t{s.offset} + s.length;
            }
            // Spans that leave bytes unused at the arena's end also mark the column as shared. For
            // example, spans (0,3) and (3,2) in a 5-byte arena are not shared, while (0,3) and
            // (0,3) in a 3-byte arena are.
            if (next != size) c.shared = true;
            break;
        }
    }
}

void loadOriginals(ByteReader& r, Table& t) {
    const size_t n = t.status.size(), fields = t.defs.size();
    const size_t withOriginals = r.length(1);
    for (size_t k = 0; k < withOriginals; ++k) {
        // A varint row index must name an existing row whose status is Modified or Deleted.
        uint64_t index = r.varint();
        if (index >= n) r.fail("original values of a row that does not exist");
        uint8_t st = t.status[index];
        if (st != static_cast<uint8_t>(RowStatus::Modified) &&
            st != static_cast<uint8_t>(RowStatus::Deleted))
            r.fail("original values of a row neither modified nor deleted");
        KeptValues vals;
        vals.reserve(fields);
        // Every field gets a kept value, tagged with its field number and read in field order.
        for (size_t f = 0; f < fields; ++f)
            vals.emplace_back(static_cast<uint32_t>(f), getCell(r, t.defs[f].type));
        // A second entry for the same row is refused rather than overwriting the first.
        if (!t.originals.emplace(static_cast<uint32_t>(index), std::move(vals)).second)
            r.fail("original values given twice for a row");
    }
}

std::shared_ptr<Table> loadTable(ByteReader& r) {
    uint32_t version = 0;
    auto table = loadHead(r, version);
    for (Column& c : table->cols) {
        // Every column is read with the same row count, which comes from the status bytes.
        loadColumn(r, c, table->status.size(), version);
        // Nothing before the next column is read again.
        r.giveBack();
    }
    loadOriginals(r, *table);
    return table;
}

}  // namespace rsimpl

Ref<Recordset> Recordset::loadFrom(ByteReader& r) {
    Ref<Recordset> rs(new Recordset(loadTable(r)));
    // The view is rebuilt only after the whole table, originals included, has loaded.
    rs->rebuildView();
    return rs;
}

// Unlike loadFrom, which leaves the reader just past the recordset so it can sit inside larger
// data, load requires that the span hold nothing more.
Ref<Recordset> Recordset::load(std::span<const uint8_t> bytes) {
    ByteReader r(bytes);
    Ref<Recordset> rs = loadFrom(r);
    if (!r.atEnd()) r.fail("unexpected bytes after the recordset");
    return rs;
}

namespace {
ObjectRef loadPersisted(ByteReader& r, int) {
    return ObjectRef(Recordset::loadFrom(r));
}
// Registers the loader under "Recordset" during static initialisation. The int argument of
// loadPersisted is ignored.
[[maybe_unused]] const bool kRegistered =
    (registerPersistLoader("Recordset", &loadPersisted), true);
}  // namespace

}  // namespace pelta

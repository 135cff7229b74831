// The property bag and its byte form.
//
// Byte form, version 1 (all integers little-endian; "varint" is unsigned
// LEB128; "text" is a varint byte length and that many bytes of UTF-8):
//
//   bag      = "PBAG" version:u8=1  count:varint  property{count}
//   property = name:text  value          names unique without regard to ASCII case
//   value    = kind:u8  payload
//
//   kind  payload
//    0    Empty        (none)
//    1    Null         (none)
//    2    Missing      (none)
//    3    Boolean      u8, 0 or 1
//    4    Byte         u8
//    5    Integer      i16
//    6    Long         i32
//    7    Double       f64 (IEEE 754 bits)
//    8    Currency     i64, the value times 10,000
//    9    Decimal      lo:u64  hi:u32  scale:u8 (0..28)  sign:u8 (0 or 1)
//   10    Date         f64, days since 1899-12-30, finite, years 100 to 9999
//   11    String       text
//   12    Error        i32, the error code
//   13    Array        count:varint  value{count}
//   14    Bytes        varint length and the bytes
//   15    Nothing      (none)
//   16    Object       tag:text (ASCII)  length:u64  the object's own bytes
//
// An object's bytes are whatever its persist() writes and its registered
// loader reads back; the loader must consume exactly `length` bytes. A bag
// inside a bag is an object with tag "PropertyBag" whose bytes are a complete
// bag as above. Arrays and objects nest at most kMaxPersistDepth levels.
// Decoding checks every length against the bytes that remain, rejects unknown
// kinds, bad UTF-8, out-of-range scales and dates, duplicate names and trailing
// bytes, and raises InvalidData naming the byte position. No bytes at all read
// as an empty bag (a request without parameters).
//
// A bag read from bytes checks every value as it reads, but keeps the plain
// ones (neither arrays nor objects) as their bytes and makes the value when
// the property is read; written again, they are copied as they came.
#include "platform/data/propertybag.h"

#include <algorithm>
#include <cstring>

#include "platform/automation/ascii.h"
#include "platform/automation/error.h"
#include "platform/data/variant_bytes.h"

namespace pelta {

namespace {

constexpr std::string_view kMagic = "PBAG";
constexpr uint8_t kVersion = 1;

[[maybe_unused]] const bool g_registered = [] {
    registerPersistLoader(PropertyBag::kTag, &PropertyBag::load);
    return true;
}();

[[noreturn]] void wrongArgumentCount(std::string_view member) {
    raise(errc::WrongArgumentCount, {}, "PropertyBag." + std::string(member));
}

std::string argText(const Variant& v) {
    return v.isString() ? v.str() : v.toString();
}

}  // namespace

uint64_t PropertyBag::foldHash(std::string_view s) noexcept {
    // Eight bytes at a time, ASCII capitals folded to small letters in the
    // word (bytes above 0x7F are left alone), mixed by multiplication.
    constexpr uint64_t ones = 0x0101010101010101ull;
    constexpr uint64_t kMul = 0x9E3779B97F4A7C15ull;
    uint64_t h = s.size() * kMul;
    size_t i = 0;
    auto mix = [&](uint64_t w) {
        const uint64_t low = w & (0x7F * ones);
        const uint64_t fromA = low + (0x80 - 'A') * ones;
        const uint64_t pastZ = low + (0x80 - 'Z' - 1) * ones;
        w |= ((fromA ^ pastZ) & ~w & (0x80 * ones)) >> 2;
        h = (h ^ w) * kMul;
        h ^= h >> 29;
    };
    for (; i + 8 <= s.size(); i += 8) {
        uint64_t w;
        std::memcpy(&w, s.data() + i, 8);
        mix(w);
    }
    if (const size_t rest = s.size() - i; rest > 0) {
        // The last bytes as the low ones of a word; a long name reads them
        // with the eight that end it (no call for a few bytes).
        uint64_t w = 0;
        if (s.size() >= 8) {
            std::memcpy(&w, s.data() + s.size() - 8, 8);
            w >>= 8 * (8 - rest);
        } else {
            for (size_t k = rest; k-- > 0;)
                w = (w << 8) | static_cast<uint8_t>(s[i + k]);
        }
        mix(w);
    }
    return h;
}

namespace {
constexpr uint64_t kIndexMask = 0xFFFFFFFFull;
inline uint64_t hashTag(uint64_t hash) noexcept {
    return hash & ~kIndexMask;
}
}  // namespace

size_t PropertyBag::slotOf(std::string_view name, uint64_t hash) const noexcept {
    const size_t mask = slots_.size() - 1;
    const uint64_t tag = hashTag(hash);
    for (size_t i = static_cast<size_t>(hash) & mask;; i = (i + 1) & mask) {
        const uint64_t slot = slots_[i];
        if (slot == 0) return i;
        if (hashTag(slot) == tag && memberIs(entries_[(slot & kIndexMask) - 1].name, name))
            return i;
    }
}

void PropertyBag::reserveIndex(size_t n) {
    if (n * 2 <= slots_.size()) return;
    size_t size = 16;
    while (size < n * 2)
        size *= 2;
    slots_.assign(size, 0);
    for (size_t e = 0; e < entries_.size(); ++e) {
        const uint64_t hash = foldHash(entries_[e].name);
        slots_[slotOf(entries_[e].name, hash)] = hashTag(hash) | (e + 1);
    }
}

const PropertyBag::Entry* PropertyBag::find(std::string_view name) const noexcept {
    if (slots_.empty()) return nullptr;
    const uint64_t slot = slots_[slotOf(name, foldHash(name))];
    return slot ? &entries_[(slot & kIndexMask) - 1] : nullptr;
}

void PropertyBag::writeProperty(std::string_view name, Variant value) {
    if (!isValidUtf8(name))
        raise(errc::InvalidProcedureCall, "A property name must be UTF-8 text", "PropertyBag");
    checkWritable(value, 1);
    reserveIndex(entries_.size() + 1);
    const uint64_t hash = foldHash(name);
    const size_t slot = slotOf(name, hash);
    if (slots_[slot]) {
        Entry& e = entries_[(slots_[slot] & kIndexMask) - 1];
        e.value = std::move(value);
        e.rawLength = 0;
        return;
    }
    entries_.push_back({std::string(name), std::move(value)});
    slots_[slot] = hashTag(hash) | entries_.size();
}

Variant PropertyBag::readProperty(std::string_view name, const Variant& defaultValue) const {
    const Entry* e = find(name);
    if (!e) return defaultValue;
    if (e->rawLength == 0) return e->value;
    ByteReader r(std::span<const uint8_t>(raw_).subspan(e->rawAt, e->rawLength));
    return readVariant(r, 1);
}

bool PropertyBag::hasProperty(std::string_view name) const noexcept {
    return find(name);
}

std::vector<std::string> PropertyBag::names() const {
    std::vector<std::string> out;
    out.reserve(entries_.size());
    for (const auto& e : entries_)
        out.push_back(e.name);
    return out;
}

size_t PropertyBag::persistSize() const {
    size_t n = kMagic.size() + 1 + varintSize(entries_.size());
    for (const auto& e : entries_)
        n += varintSize(e.name.size()) + e.name.size() +
             (e.rawLength ? e.rawLength : variantSize(e.value));
    return n;
}

void PropertyBag::encode(ByteWriter& w, int depth) const {
    writeFormatHeader(w, kMagic, kVersion);
    w.varint(entries_.size());
    // Plain values (texts, numbers, dates) are written through a pointer into
    // room made ahead in the buffer: `pos` is the end of what is written and
    // the buffer is cut back to it before anything else writes and at the
    // end. Room is made within the capacity reserved for the whole (contents
    // reserves the exact size), a piece at a time.
    constexpr size_t kPiece = size_t{1} << 18;
    Bytes& out = w.buffer();
    size_t pos = out.size();
    // Past the nesting limit every value goes to the general writer, which
    // refuses it.
    const bool direct = depth + 1 <= kMaxPersistDepth;
    for (const Entry& e : entries_) {
        if (e.rawLength) {  // as it was read
            const size_t need = 10 + e.name.size() + e.rawLength;
            if (out.size() - pos < need) {
                const size_t room = out.capacity() - pos;
                out.resize(pos + std::max(need, std::min(room, kPiece)));
            }
            uint8_t* p = putText(out.data() + pos, e.name);
            std::memcpy(p, raw_.data() + e.rawAt, e.rawLength);
            pos = static_cast<size_t>(p + e.rawLength - out.data());
            continue;
        }
        if (direct && isPlainValue(e.value)) {
            const size_t need = 10 + e.name.size() + variantSize(e.value);
            if (out.size() - pos < need) {
                const size_t room = out.capacity() - pos;
                out.resize(pos + std::max(need, std::min(room, kPiece)));
            }
            uint8_t* p = putText(out.data() + pos, e.name);
            pos = static_cast<size_t>(putPlain(p, e.value) - out.data());
            continue;
        }
        // An object or an array, written by the general writer.
        out.resize(pos);
        w.str(e.name);
        try {
            writeVariant(w, e.value, depth + 1, /*checked=*/true);
        } catch (const Error& err) {
            raise(err.number(), err.description() + " (property \"" + e.name + "\")", err.source());
        }
        pos = out.size();
    }
    out.resize(pos);
}

void PropertyBag::decode(ByteReader& r, int depth) {
    readFormatHeader(r, kMagic, kVersion);
    size_t n = r.length(2);  // a name takes at least one byte, a value too
    entries_.reserve(n);
    // The properties are read first and indexed after, so that the slot of a
    // name a few ahead is fetched into the cache while one is placed.
    struct Named {
        uint64_t hash;
        size_t at;  // where the name starts, for the message about a duplicate
    };
    std::vector<Named> named;
    named.reserve(n);
    reserveIndex(n);
    // Past the nesting limit every value goes to the general reader, which
    // refuses it.
    const bool direct = depth + 1 <= kMaxPersistDepth;
    // The properties of plain values follow one another in runs, each run
    // kept at once: from `runFrom` in the bytes read, at `runAt` in raw_.
    size_t runFrom = r.position();
    const auto keepRun = [&](size_t until) {
        const auto run = r.readSince(runFrom).first(until - runFrom);
        raw_.insert(raw_.end(), run.begin(), run.end());
    };
    size_t runAt = raw_.size();
    for (size_t i = 0; i < n; ++i) {
        const size_t at = r.position();
        auto name = r.str();
        if (!isValidUtf8(name)) r.fail("property name is not UTF-8");
        named.push_back({foldHash(name), at});
        if (direct && atPlainValue(r)) {
            const size_t from = r.position();
            skipPlainValue(r);
            entries_.push_back(
                {std::string(name), Variant(), runAt + (from - runFrom), r.position() - from});
            continue;
        }
        keepRun(at);
        entries_.push_back({std::string(name), readVariant(r, depth + 1)});
        runFrom = r.position();
        runAt = raw_.size();
    }
    keepRun(r.position());
    constexpr size_t kAhead = 8;
    const size_t mask = slots_.size() - 1;
    for (size_t i = 0; i < n; ++i) {
        if (i + kAhead < n) __builtin_prefetch(&slots_[named[i + kAhead].hash & mask]);
        const size_t slot = slotOf(entries_[i].name, named[i].hash);
        if (slots_[slot]) r.failAt(named[i].at, "duplicate property name");
        slots_[slot] = hashTag(named[i].hash) | (i + 1);
    }
}

Bytes PropertyBag::contents() const {
    Bytes out;
    out.reserve(persistSize());
    ByteWriter w(out);
    encode(w, 0);
    return out;
}

void PropertyBag::persist(ByteWriter& w) const {
    encode(w, persistDepth());
}

Ref<PropertyBag> PropertyBag::readOnce(Bytes&& contents) {
    const Bytes owned = std::move(contents);
    return fromWhole(ByteReader(owned, ByteReader::Consumed{}));
}

Ref<PropertyBag> PropertyBag::fromWhole(ByteReader&& r) {
    auto bag = makeRef<PropertyBag>();
    if (r.atEnd()) return bag;
    bag->decode(r, 0);
    if (!r.atEnd()) r.fail("unexpected bytes after the end of the bag");
    return bag;
}

ObjectRef PropertyBag::load(ByteReader& r, int depth) {
    auto bag = makeRef<PropertyBag>();
    bag->decode(r, depth);
    return bag;
}

Ref<PropertyBag> PropertyBag::fromContents(std::span<const uint8_t> bytes) {
    return fromWhole(ByteReader(bytes));
}

void PropertyBag::setContents(std::span<const uint8_t> bytes) {
    auto loaded = fromContents(bytes);
    entries_.swap(loaded->entries_);
    slots_.swap(loaded->slots_);
    raw_.swap(loaded->raw_);
}

Variant PropertyBag::invoke(std::string_view member, CallKind kind, std::span<Variant> args) {
    auto wrongCount = [member] { wrongArgumentCount(member); };
    if (memberIs(member, "WriteProperty")) {
        if (args.size() != 2) wrongCount();
        writeProperty(argText(args[0]), args[1]);
        return {};
    }
    if (memberIs(member, "ReadProperty")) {
        if (args.empty() || args.size() > 2) wrongCount();
        Variant def = args.size() == 2 && !args[1].isMissing() ? args[1] : Variant();
        return readProperty(argText(args[0]), def);
    }
    if (memberIs(member, "Contents")) {
        if (kind == CallKind::PropertyPut) {
            if (args.size() != 1) wrongCount();
            if (args[0].isEmpty()) {
                setContents({});
            } else if (args[0].isBytes()) {
                setContents(args[0].bytes());
            } else {
                raise(errc::TypeMismatch, {}, "PropertyBag.Contents");
            }
            return {};
        }
        if (!args.empty()) wrongCount();
        return Variant(contents());
    }
    if (memberIs(member, "Count") && kind != CallKind::PropertyPut) {
        if (!args.empty()) wrongCount();
        return Variant(static_cast<int32_t>(entries_.size()));
    }
    return Object::invoke(member, kind, args);
}

}  // namespace pelta

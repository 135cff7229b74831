// The byte encoding of a Variant. The layout is described at the top of
// propertybag.cpp; the kind bytes below are part of the format and never change
// meaning.
#include "platform/data/variant_bytes.h"

#include <array>
#include <cmath>
#include <cstring>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/automation/error.h"

namespace pelta {

namespace {

enum Kind : uint8_t {
    kEmpty = 0,
    kNull = 1,
    kMissing = 2,
    kBoolean = 3,
    kByte = 4,
    kInteger = 5,
    kLong = 6,
    kDouble = 7,
    kCurrency = 8,
    kDecimal = 9,
    kDate = 10,
    kString = 11,
    kError = 12,
    kArray = 13,
    kBytes = 14,
    kNothing = 15,
    kObject = 16,
};

// The range of automation dates: 1 January 100 to 31 December 9999.
constexpr double kMinDate = -657435.0;
constexpr double kMaxDate = 2958466.0;
constexpr size_t kMaxTagLength = 64;

thread_local int t_persistDepth = 0;
thread_local int t_sizeDepth = 0;  // objects being sized, one within another

bool dateInRange(double oa) noexcept {
    return std::isfinite(oa) && oa > kMinDate && oa < kMaxDate;
}

// Object tags are short ASCII names ("PropertyBag", "Recordset").
bool validTag(std::string_view tag) noexcept {
    if (tag.empty() || tag.size() > kMaxTagLength) return false;
    for (char c : tag) {
        bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                  c == '_' || c == '.';
        if (!ok) return false;
    }
    return true;
}

[[noreturn]] void refuse(const std::string& what) {
    raise(errc::InvalidProcedureCall, "Cannot write the value: " + what, "PropertyBag");
}

void checkDepth(int depth) {
    if (depth > kMaxPersistDepth)
        refuse("nested deeper than " + std::to_string(kMaxPersistDepth) +
               " levels (does an object hold itself?)");
}

Persistable* persistableOf(const Variant& v) {
    auto* p = query<Persistable>(v.object());
    if (!p) refuse("an object of type " + v.object()->typeName() + " cannot be persisted");
    if (!validTag(p->persistTag()))
        refuse("an object of type " + v.object()->typeName() + " has an invalid persist tag");
    return p;
}

struct DepthScope {
    explicit DepthScope(int depth) noexcept : saved(t_persistDepth) { t_persistDepth = depth; }
    ~DepthScope() { t_persistDepth = saved; }
    DepthScope(const DepthScope&) = delete;
    DepthScope& operator=(const DepthScope&) = delete;
    int saved;
};

}  // namespace

namespace {

// Well-formed UTF-8 as a state machine whose states are bit offsets: the row
// of a byte holds, at each state's offset, the offset of the state it leads
// to, so that one step is a table read and a shift.
enum Utf8State : uint8_t {
    kAccept = 0,    // between characters
    kReject = 6,    // not UTF-8, for good
    kCont1 = 12,    // one continuation byte to come
    kCont2 = 18,    // two
    kCont3 = 24,    // three
    kAfterE0 = 30,  // two to come, the first A0..BF (no overlong form)
    kAfterED = 36,  // two to come, the first 80..9F (no surrogate)
    kAfterF0 = 42,  // three to come, the first 90..BF (no overlong form)
    kAfterF4 = 48,  // three to come, the first 80..8F (nothing above U+10FFFF)
};

constexpr uint64_t utf8Row(unsigned b) {
    auto to = [](Utf8State from, Utf8State next) { return static_cast<uint64_t>(next) << from; };
    // Every state not named goes to kReject, which stays there.
    uint64_t row = 0;
    for (Utf8State st :
         {kAccept, kReject, kCont1, kCont2, kCont3, kAfterE0, kAfterED, kAfterF0, kAfterF4})
        row |= to(st, kReject);
    auto set = [&](Utf8State from, Utf8State next) {
        row &= ~(uint64_t{63} << from);
        row |= to(from, next);
    };
    if (b < 0x80) {
        set(kAccept, kAccept);
    } else if (b < 0xC0) {
        set(kCont1, kAccept);
        set(kCont2, kCont1);
        set(kCont3, kCont2);
        if (b >= 0xA0) set(kAfterE0, kCont1);
        if (b < 0xA0) set(kAfterED, kCont1);
        if (b >= 0x90) set(kAfterF0, kCont2);
        if (b < 0x90) set(kAfterF4, kCont2);
    } else if (b >= 0xC2 && b <= 0xDF) {
        set(kAccept, kCont1);
    } else if (b == 0xE0) {
        set(kAccept, kAfterE0);
    } else if (b == 0xED) {
        set(kAccept, kAfterED);
    } else if (b >= 0xE1 && b <= 0xEF) {
        set(kAccept, kCont2);
    } else if (b == 0xF0) {
        set(kAccept, kAfterF0);
    } else if (b >= 0xF1 && b <= 0xF3) {
        set(kAccept, kCont3);
    } else if (b == 0xF4) {
        set(kAccept, kAfterF4);
    }
    return row;
}

constexpr auto kUtf8Rows = [] {
    std::array<uint64_t, 256> rows{};
    for (unsigned b = 0; b < 256; ++b)
        rows[b] = utf8Row(b);
    return rows;
}();

}  // namespace

#if defined(__SSE2__)
// How many of the next 16 bytes (16, 15 or 0) are whole characters of one or
// two bytes: ASCII, and leads 0xC2..0xDF each followed by a continuation
// 0x80..0xBF. A lead in the last byte leaves its character to the next step;
// anything else (longer forms, stray bytes) answers 0 for the state machine.
inline int twoByteRun(const unsigned char* p) noexcept {
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const unsigned high = static_cast<unsigned>(_mm_movemask_epi8(b));
    if (high == 0) return 16;
    const unsigned cont = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(b, _mm_set1_epi8(static_cast<char>(0xC0))),
                                         _mm_set1_epi8(static_cast<char>(0x80)))));
    // Signed bytes: 0xC2..0xDF are -62..-33.
    const unsigned lead = static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(
        _mm_cmpgt_epi8(b, _mm_set1_epi8(-63)), _mm_cmpgt_epi8(_mm_set1_epi8(-32), b))));
    if ((cont | lead) != high || ((lead << 1) & 0xFFFFu) != cont) return 0;
    return (lead & 0x8000u) ? 15 : 16;
}
#endif

size_t utf8Length(std::string_view s) noexcept {
    size_t n = 0;
    for (char c : s)
        if ((static_cast<uint8_t>(c) & 0xC0) != 0x80) ++n;
    return n;
}

bool isValidUtf8(std::string_view s) noexcept {
    auto* const begin = reinterpret_cast<const unsigned char*>(s.data());
    auto* p = begin;
    auto* end = p + s.size();
    uint64_t state = kAccept;
    // A short text of ASCII (a name, a code): two words that may overlap.
    if (s.size() >= 8 && s.size() <= 16) {
        uint64_t a, b;
        std::memcpy(&a, p, 8);
        std::memcpy(&b, end - 8, 8);
        if (((a | b) & 0x8080808080808080ull) == 0) return true;
    }
    while (p < end) {
#if defined(__SSE2__)
        // Sixteen bytes at a time between characters while they are ASCII
        // and two-byte forms (Latin and Cyrillic text, digits, spaces).
        if (state == kAccept && end - p >= 16) {
            if (const int run = twoByteRun(p); run > 0) {
                p += run;
                continue;
            }
        }
        // The last bytes, fewer than sixteen, as the sixteen that end the
        // text: the bytes before p are whole characters, so a window that
        // starts on a byte that is not a continuation starts a character.
        if (state == kAccept && end - p < 16 && end - begin >= 17) {
            const unsigned char* w = end - 16;
            if ((*w & 0xC0) == 0x80) --w;  // on the lead of a two-byte form
            if ((*w & 0xC0) != 0x80) {
                const int run = twoByteRun(w);
                const unsigned char* after = w + run;
                if (run == 16 && after == end) return true;
                // The window ends a byte short of the text: that byte is
                // ASCII after whole characters, or the continuation of the
                // lead the window ends with.
                if (run == 16 && after + 1 == end) return *after < 0x80;
                if (run == 15 && after + 2 == end) return (after[1] & 0xC0) == 0x80;
            }
        }
#endif
        // Eight ASCII bytes at a time between characters.
        if (state == kAccept && end - p >= 8) {
            uint64_t chunk;
            std::memcpy(&chunk, p, sizeof chunk);
            if ((chunk & 0x8080808080808080ull) == 0) {
                p += 8;
                continue;
            }
            // Four two-byte forms at a time (a run of Cyrillic letters): each
            // lead byte 0xC2..0xDF, each follower 0x80..0xBF.
            const uint64_t leads = chunk & 0x001E001E001E001Eull;
            if ((chunk & 0xC0E0C0E0C0E0C0E0ull) == 0x80C080C080C080C0ull &&
                ((leads + 0x7FFF7FFF7FFF7FFFull) & 0x8000800080008000ull) ==
                    0x8000800080008000ull) {
                p += 8;
                continue;
            }
        }
        // Otherwise eight bytes one by one (words and spaces mixed).
        auto* stop = end - p > 8 ? p + 8 : end;
        for (; p < stop; ++p)
            state = (kUtf8Rows[*p] >> state) & 63;
        if (state == kReject) return false;
    }
    return state == kAccept;
}

int persistDepth() noexcept {
    return t_persistDepth;
}

void checkWritable(const Variant& v, int depth) {
    checkDepth(depth);
    switch (v.type()) {
        case VarType::Date:
            if (!dateInRange(v.rawDouble())) refuse("a date out of range");
            break;
        case VarType::String:
            if (!isValidUtf8(v.str())) refuse("text that is not UTF-8");
            break;
        case VarType::Array:
            for (const auto& e : v.array())
                checkWritable(e, depth + 1);
            break;
        case VarType::Object:
            if (v.object()) persistableOf(v);
            break;
        default:
            break;
    }
}

size_t variantSize(const Variant& v) {
    switch (v.type()) {
        case VarType::Empty:
        case VarType::Null:
        case VarType::Missing:
            return 1;
        case VarType::Boolean:
        case VarType::Byte:
            return 2;
        case VarType::Integer:
            return 3;
        case VarType::Long:
        case VarType::Error:
            return 5;
        case VarType::Double:
        case VarType::Currency:
        case VarType::Date:
            return 9;
        case VarType::Decimal:
            return 15;
        case VarType::String:
            return 1 + varintSize(v.str().size()) + v.str().size();
        case VarType::Array: {
            const auto& a = v.array();
            size_t n = 1 + varintSize(a.size());
            for (const auto& e : a)
                n += variantSize(e);
            return n;
        }
        case VarType::Bytes:
            return 1 + varintSize(v.bytes().size()) + v.bytes().size();
        case VarType::Object: {
            if (!v.object()) return 1;
            auto* p = query<Persistable>(v.object());
            // Nothing to size past the nesting limit: the write refuses it
            // (a bag that holds itself).
            if (!p || t_sizeDepth >= kMaxPersistDepth) return 1;
            const auto tag = p->persistTag();
            ++t_sizeDepth;
            size_t inner = 0;
            try {
                inner = p->persistSize();
            } catch (...) {
                --t_sizeDepth;
                throw;
            }
            --t_sizeDepth;
            return 1 + varintSize(tag.size()) + tag.size() + 8 + inner;
        }
    }
    return 1;
}

namespace {
template <class T>
inline uint8_t* put(uint8_t* p, T v) noexcept {
    std::memcpy(p, &v, sizeof v);
    return p + sizeof v;
}
}  // namespace

uint8_t* putText(uint8_t* p, std::string_view s) noexcept {
    uint64_t n = s.size();
    while (n >= 0x80) {
        *p++ = static_cast<uint8_t>(n | 0x80);
        n >>= 7;
    }
    *p++ = static_cast<uint8_t>(n);
    if (!s.empty()) std::memcpy(p, s.data(), s.size());
    return p + s.size();
}

uint8_t* putPlain(uint8_t* p, const Variant& v) noexcept {
    switch (v.type()) {
        case VarType::Empty:
            *p = kEmpty;
            return p + 1;
        case VarType::Null:
            *p = kNull;
            return p + 1;
        case VarType::Missing:
            *p = kMissing;
            return p + 1;
        case VarType::Boolean:
            p[0] = kBoolean;
            p[1] = v.rawBool() ? 1 : 0;
            return p + 2;
        case VarType::Byte:
            p[0] = kByte;
            p[1] = v.toByte();
            return p + 2;
        case VarType::Integer:
            *p = kInteger;
            return put<int16_t>(p + 1, v.toInteger());
        case VarType::Long:
            *p = kLong;
            return put<int32_t>(p + 1, v.rawLong());
        case VarType::Double:
            *p = kDouble;
            return put<double>(p + 1, v.rawDouble());
        case VarType::Currency:
            *p = kCurrency;
            return put<int64_t>(p + 1, v.rawCurrency());
        case VarType::Decimal: {
            const Decimal& d = v.rawDecimal();
            *p = kDecimal;
            p = put<uint64_t>(p + 1, d.lo());
            p = put<uint32_t>(p, d.hi());
            p[0] = static_cast<uint8_t>(d.scale());
            p[1] = d.negative() ? 1 : 0;
            return p + 2;
        }
        case VarType::Date:
            *p = kDate;
            return put<double>(p + 1, v.rawDouble());
        case VarType::String:
            *p = kString;
            return putText(p + 1, v.str());
        case VarType::Error:
            *p = kError;
            return put<int32_t>(p + 1, v.errorCode());
        case VarType::Bytes: {
            *p = kBytes;
            const auto& b = v.bytes();
            return putText(p + 1,
                           std::string_view(reinterpret_cast<const char*>(b.data()), b.size()));
        }
        case VarType::Array:
        case VarType::Object:
            break;
    }
    return p;
}

void writeVariant(ByteWriter& w, const Variant& v, int depth, bool checked) {
    checkDepth(depth);
    switch (v.type()) {
        case VarType::Empty:
            w.u8(kEmpty);
            break;
        case VarType::Null:
            w.u8(kNull);
            break;
        case VarType::Missing:
            w.u8(kMissing);
            break;
        case VarType::Boolean:
            w.u8(kBoolean);
            w.u8(v.rawBool() ? 1 : 0);
            break;
        case VarType::Byte:
            w.u8(kByte);
            w.u8(v.toByte());
            break;
        case VarType::Integer: {
            w.u8(kInteger);
            int16_t i = v.toInteger();
            w.raw(&i, sizeof i);
            break;
        }
        case VarType::Long:
            w.u8(kLong);
            w.i32(v.rawLong());
            break;
        case VarType::Double:
            w.u8(kDouble);
            w.f64(v.rawDouble());
            break;
        case VarType::Currency:
            w.u8(kCurrency);
            w.i64(v.rawCurrency());
            break;
        case VarType::Decimal: {
            const Decimal& d = v.rawDecimal();
            w.u8(kDecimal);
            w.u64(d.lo());
            w.u32(d.hi());
            w.u8(static_cast<uint8_t>(d.scale()));
            w.u8(d.negative() ? 1 : 0);
            break;
        }
        case VarType::Date:
            if (!checked && !dateInRange(v.rawDouble())) refuse("a date out of range");
            w.u8(kDate);
            w.f64(v.rawDouble());
            break;
        case VarType::String:
            if (!checked && !isValidUtf8(v.str())) refuse("text that is not UTF-8");
            w.u8(kString);
            w.str(v.str());
            break;
        case VarType::Error:
            w.u8(kError);
            w.i32(v.errorCode());
            break;
        case VarType::Array: {
            const auto& a = v.array();
            w.u8(kArray);
            w.varint(a.size());
            for (const auto& e : a)
                writeVariant(w, e, depth + 1);
            break;
        }
        case VarType::Bytes:
            w.u8(kBytes);
            w.blob(v.bytes());
            break;
        case VarType::Object: {
            if (!v.object()) {
                w.u8(kNothing);
                break;
            }
            Persistable* p = persistableOf(v);
            w.u8(kObject);
            w.str(p->persistTag());
            // The length is patched in once the object has written itself.
            size_t lengthAt = w.size();
            w.u64(0);
            {
                DepthScope scope(depth);
                p->persist(w);
            }
            uint64_t length = w.size() - lengthAt - sizeof(uint64_t);
            std::memcpy(w.buffer().data() + lengthAt, &length, sizeof length);
            break;
        }
    }
}

Variant readVariant(ByteReader& r, int depth) {
    if (depth > kMaxPersistDepth)
        r.fail("nested deeper than " + std::to_string(kMaxPersistDepth) + " levels");
    switch (r.u8()) {
        case kEmpty:
            return {};
        case kNull:
            return Variant::null();
        case kMissing:
            return Variant::missing();
        case kBoolean: {
            uint8_t b = r.u8();
            if (b > 1) r.fail("a boolean must be 0 or 1");
            return Variant(b == 1);
        }
        case kByte:
            return Variant::byte(r.u8());
        case kInteger: {
            int16_t i;
            std::memcpy(&i, r.take(sizeof i).data(), sizeof i);
            return Variant::integer(i);
        }
        case kLong:
            return Variant(r.i32());
        case kDouble:
            return Variant(r.f64());
        case kCurrency:
            return Variant(Currency{r.i64()});
        case kDecimal: {
            uint64_t lo = r.u64();
            uint32_t hi = r.u32();
            uint8_t scale = r.u8();
            if (scale > Decimal::kMaxScale) r.fail("decimal scale above 28");
            uint8_t sign = r.u8();
            if (sign > 1) r.fail("decimal sign must be 0 or 1");
            return Variant(Decimal::fromParts(lo, hi, scale, sign == 1));
        }
        case kDate: {
            double oa = r.f64();
            if (!dateInRange(oa)) r.fail("date out of range");
            return Variant(Date{oa});
        }
        case kString: {
            auto s = r.str();
            if (!isValidUtf8(s)) r.fail("text is not UTF-8");
            return Variant(s);
        }
        case kError:
            return Variant::error(r.i32());
        case kArray: {
            size_t n = r.length(1);  // every element takes at least its kind byte
            std::vector<Variant> a;
            a.reserve(n);
            for (size_t i = 0; i < n; ++i)
                a.push_back(readVariant(r, depth + 1));
            return Variant(std::move(a));
        }
        case kBytes: {
            auto b = r.blob();
            return Variant(Bytes(b.begin(), b.end()));
        }
        case kNothing:
            return Variant::nothing();
        case kObject: {
            std::string tag(r.str());
            if (!validTag(tag)) r.fail("invalid object tag");
            uint64_t length = r.u64();
            if (length > r.remaining()) r.fail("object length exceeds the data");
            size_t end = r.position() + static_cast<size_t>(length);
            PersistLoader loader = findPersistLoader(tag);
            if (!loader) r.fail("unknown object kind \"" + tag + "\"");
            ObjectRef o = loader(r, depth);
            if (!o) r.fail("the " + tag + " loader returned nothing");
            if (r.position() != end) r.fail("the " + tag + " object does not fill its length");
            return Variant(std::move(o));
        }
        default:
            break;
    }
    r.fail("unknown value kind");
}

bool atPlainValue(const ByteReader& r) {
    const uint8_t kind = r.peek();
    return kind <= kNothing && kind != kArray && kind != kObject;
}

void skipPlainValue(ByteReader& r) {
    switch (r.u8()) {
        case kBoolean:
            if (r.u8() > 1) r.fail("a boolean must be 0 or 1");
            return;
        case kByte:
            r.take(1);
            return;
        case kInteger:
            r.take(2);
            return;
        case kLong:
        case kError:
            r.take(4);
            return;
        case kDouble:
        case kCurrency:
            r.take(8);
            return;
        case kDecimal: {
            r.u64();
            r.u32();
            if (r.u8() > Decimal::kMaxScale) r.fail("decimal scale above 28");
            if (r.u8() > 1) r.fail("decimal sign must be 0 or 1");
            return;
        }
        case kDate:
            if (!dateInRange(r.f64())) r.fail("date out of range");
            return;
        case kString:
            if (!isValidUtf8(r.str())) r.fail("text is not UTF-8");
            return;
        case kBytes:
            r.blob();
            return;
        default:  // Empty, Null, Missing, Nothing
            return;
    }
}

void writeFormatHeader(ByteWriter& w, std::string_view magic, uint8_t version) {
    w.raw(magic.data(), magic.size());
    w.u8(version);
}

uint8_t readFormatHeader(ByteReader& r, std::string_view magic, uint8_t maxVersion) {
    auto m = r.take(magic.size());
    if (std::memcmp(m.data(), magic.data(), magic.size()) != 0)
        r.fail("expected the \"" + std::string(magic) + "\" signature");
    uint8_t version = r.u8();
    if (version == 0 || version > maxVersion)
        r.fail("unsupported format version " + std::to_string(version));
    return version;
}

}  // namespace pelta

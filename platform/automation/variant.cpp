// Storage of the Variant: construction, copying, access. Conversions between
// kinds live in convert.cpp.
#include "platform/automation/variant.h"

#include <limits>
#include <type_traits>

#include "platform/automation/error.h"

namespace pelta {

// A Decimal is ended without a call and moved as its bytes (see the header).
static_assert(std::is_trivially_destructible_v<Decimal> && std::is_trivially_copyable_v<Decimal>);

// Starts as Empty with a zeroed payload and takes the kind only once copyFrom has placed the
// value, so the type tag never names a member that was not built.
Variant::Variant(const Variant& o) : type_(VarType::Empty) {
    u_.i64 = 0;
    copyFrom(o);
}

// Copies into a temporary before clearing, so a string or vector copy that throws leaves this
// value unchanged; the move from the temporary cannot throw.
Variant& Variant::operator=(const Variant& o) {
    if (this != &o) {
        Variant tmp(o);
        clear();
        moveFrom(tmp);
    }
    return *this;
}

// Self-move is skipped because clear would destroy the value before moveFrom reads it.
Variant& Variant::operator=(Variant&& o) noexcept {
    if (this != &o) {
        clear();
        moveFrom(o);
    }
    return *this;
}

// Builds the held member in place with placement new, since the union has no active member to
// assign to. Kinds without owned memory, other than Decimal, are copied as the whole 64-bit word,
// which carries the narrower members along.
void Variant::copyFrom(const Variant& o) {
    switch (o.type_) {
        case VarType::Decimal:
            new (&u_.dec) Decimal(o.u_.dec);
            break;
        case VarType::String:
            new (&u_.s) std::string(o.u_.s);
            break;
        case VarType::Object:
            new (&u_.o) ObjectRef(o.u_.o);
            break;
        case VarType::Array:
            new (&u_.arr) std::vector<Variant>(o.u_.arr);
            break;
        case VarType::Bytes:
            new (&u_.bytes) Bytes(o.u_.bytes);
            break;
        default:
            u_.i64 = o.u_.i64;
            break;
    }
    type_ = o.type_;
}

// Works like copyFrom but takes over the owned buffers, then clears the source so it ends Empty;
// clear also destroys the moved-from string or vector. Callers clear this value first.
void Variant::moveFrom(Variant& o) noexcept {
    switch (o.type_) {
        case VarType::Decimal:
            new (&u_.dec) Decimal(o.u_.dec);
            break;
        case VarType::String:
            new (&u_.s) std::string(std::move(o.u_.s));
            break;
        case VarType::Object:
            new (&u_.o) ObjectRef(std::move(o.u_.o));
            break;
        case VarType::Array:
            new (&u_.arr) std::vector<Variant>(std::move(o.u_.arr));
            break;
        case VarType::Bytes:
            new (&u_.bytes) Bytes(std::move(o.u_.bytes));
            break;
        default:
            u_.i64 = o.u_.i64;
            break;
    }
    type_ = o.type_;
    o.clear();
}

// Runs the destructor of the member that type_ names before marking the value Empty. The Decimal
// branch calls a trivial destructor, as the static_assert above requires.
void Variant::clear() noexcept {
    switch (type_) {
        case VarType::Decimal:
            u_.dec.~Decimal();
            break;
        case VarType::String:
            u_.s.~basic_string();
            break;
        case VarType::Object:
            u_.o.~Ref();
            break;
        case VarType::Array:
            u_.arr.~vector();
            break;
        case VarType::Bytes:
            u_.bytes.~vector();
            break;
        default:
            break;
    }
    type_ = VarType::Empty;
    u_.i64 = 0;
}

// Swaps by three moves through a temporary: o goes to tmp, this goes to o, and tmp goes to this.
// Each moved-from side is Empty before it is assigned again.
void Variant::swap(Variant& o) noexcept {
    Variant tmp(std::move(o));
    o = std::move(*this);
    *this = std::move(tmp);
}

Variant Variant::byte(uint8_t v) noexcept {
    Variant r(VarType::Byte);
    r.u_.by = v;
    return r;
}

Variant Variant::integer(int16_t v) noexcept {
    Variant r(VarType::Integer);
    r.u_.i16 = v;
    return r;
}

Variant Variant::error(int32_t code) noexcept {
    Variant r(VarType::Error);
    r.u_.i32 = code;
    return r;
}

// Values in the int32 range become Long and others become Decimal: 2147483647 stays a Long, while
// 3000000000 becomes a Decimal.
Variant Variant::fromInt64(int64_t v) {
    if (v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max())
        return Variant(static_cast<int32_t>(v));
    return Variant(Decimal(v));
}

// Date, String and Empty are not counted even when they convert to numbers; isNumeric covers that
// wider sense.
bool Variant::isNumber() const noexcept {
    switch (type_) {
        case VarType::Boolean:
        case VarType::Byte:
        case VarType::Integer:
        case VarType::Long:
        case VarType::Double:
        case VarType::Currency:
        case VarType::Decimal:
            return true;
        default:
            return false;
    }
}

// Raises TypeMismatch with no detail instead of converting; toString applies the CStr rules
// instead.
const std::string& Variant::str() const {
    if (type_ != VarType::String) raise(errc::TypeMismatch, {});
    return u_.s;
}

const std::vector<Variant>& Variant::array() const {
    if (type_ != VarType::Array) raise(errc::TypeMismatch, {});
    return u_.arr;
}

std::vector<Variant>& Variant::array() {
    if (type_ != VarType::Array) raise(errc::TypeMismatch, {});
    return u_.arr;
}

const Bytes& Variant::bytes() const {
    if (type_ != VarType::Bytes) raise(errc::TypeMismatch, {});
    return u_.bytes;
}

Bytes& Variant::bytes() {
    if (type_ != VarType::Bytes) raise(errc::TypeMismatch, {});
    return u_.bytes;
}

int32_t Variant::errorCode() const {
    if (type_ != VarType::Error) raise(errc::TypeMismatch, {});
    return u_.i32;
}

// Values of different kinds are never equal here, so Long 1 differs from Integer 1. Double
// compares with ==, so a NaN never equals itself, and Array compares element by element through
// this same operator.
bool operator==(const Variant& a, const Variant& b) {
    if (a.type_ != b.type_) return false;
    switch (a.type_) {
        case VarType::Empty:
        case VarType::Null:
        case VarType::Missing:
            return true;
        case VarType::Boolean:
            return a.u_.b == b.u_.b;
        case VarType::Byte:
            return a.u_.by == b.u_.by;
        case VarType::Integer:
            return a.u_.i16 == b.u_.i16;
        case VarType::Long:
        case VarType::Error:
            return a.u_.i32 == b.u_.i32;
        case VarType::Double:
        case VarType::Date:
            return a.u_.d == b.u_.d;
        case VarType::Currency:
            return a.u_.i64 == b.u_.i64;
        case VarType::Decimal:
            // The scale must match too, so two Decimals of equal value, such as 1.0 and 1.00, are
            // unequal.
            return a.u_.dec == b.u_.dec && a.u_.dec.scale() == b.u_.dec.scale();
        case VarType::String:
            return a.u_.s == b.u_.s;
        case VarType::Object:
            return a.u_.o == b.u_.o;
        case VarType::Array:
            return a.u_.arr == b.u_.arr;
        case VarType::Bytes:
            return a.u_.bytes == b.u_.bytes;
    }
    return false;
}

// Array kinds are named by their element type followed by "()".
std::string typeName(const Variant& v) {
    switch (v.type()) {
        case VarType::Empty:
            return "Empty";
        case VarType::Null:
            return "Null";
        case VarType::Missing:
            return "Error";
        case VarType::Boolean:
            return "Boolean";
        case VarType::Byte:
            return "Byte";
        case VarType::Integer:
            return "Integer";
        case VarType::Long:
            return "Long";
        case VarType::Double:
            return "Double";
        case VarType::Currency:
            return "Currency";
        case VarType::Decimal:
            return "Decimal";
        case VarType::Date:
            return "Date";
        case VarType::String:
            return "String";
        case VarType::Object:
            // An Object with a null reference reports "Nothing"; otherwise the object supplies its
            // own name.
            return v.object() ? v.object()->typeName() : "Nothing";
        case VarType::Error:
            return "Error";
        case VarType::Array:
            return "Variant()";
        case VarType::Bytes:
            return "Byte()";
    }
    // Reached only for a type_ outside the enumerators.
    return "Unknown";
}

}  // namespace pelta

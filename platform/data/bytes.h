// The byte form shared by property bags and recordsets: a bounds-checked
// writer and reader of little-endian values, and the hook through which
// objects (recordsets, nested bags) write themselves into a bag.
//
// A reader never reads outside its span and never trusts a length field: every
// length is checked against the bytes that remain before anything is sized by
// it. Malformed input raises pelta::Error with errc::InvalidData.
#pragma once

#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

#include "platform/automation/object.h"
#include "platform/automation/variant.h"

namespace pelta {

class ByteWriter {
public:
    explicit ByteWriter(Bytes& out) : out_(out) {}

    void u8(uint8_t v) { out_.push_back(v); }
    void u32(uint32_t v) { raw(&v, sizeof v); }
    void u64(uint64_t v) { raw(&v, sizeof v); }
    void i32(int32_t v) { raw(&v, sizeof v); }
    void i64(int64_t v) { raw(&v, sizeof v); }
    void f64(double v) { raw(&v, sizeof v); }
    // Unsigned LEB128.
    void varint(uint64_t v);
    // Length (varint) and bytes.
    void blob(std::span<const uint8_t> b);
    void str(std::string_view s);
    void raw(const void* p, size_t n) {
        auto* b = static_cast<const uint8_t*>(p);
        out_.insert(out_.end(), b, b + n);
    }
    size_t size() const noexcept { return out_.size(); }
    Bytes& buffer() noexcept { return out_; }
    // Room for `n` more bytes.
    void reserve(size_t n) { out_.reserve(out_.size() + n); }

private:
    Bytes& out_;
};

class ByteReader {
public:
    explicit ByteReader(std::span<const uint8_t> in) : in_(in) {}
    // A reader of bytes it may give back to the system once read (giveBack):
    // their owner reads them once and then lets them go.
    struct Consumed {};
    ByteReader(std::span<const uint8_t> in, Consumed) : in_(in), consumed_(true) {}

    // The common reads are inline: a bag or a recordset of many values reads
    // them by the million.
    uint8_t u8() {
        if (pos_ >= in_.size()) fail("truncated");
        return in_[pos_++];
    }
    uint32_t u32() { return fixed<uint32_t>(); }
    uint64_t u64() { return fixed<uint64_t>(); }
    int32_t i32() { return fixed<int32_t>(); }
    int64_t i64() { return fixed<int64_t>(); }
    double f64() { return fixed<double>(); }
    uint64_t varint() {
        // One byte holds values below 128: most lengths and counts.
        if (pos_ < in_.size() && in_[pos_] < 0x80) return in_[pos_++];
        return varintLong();
    }
    // A length that must not exceed the bytes left, each element at least
    // `minElementSize` bytes long.
    size_t length(size_t minElementSize = 1) {
        uint64_t n = varint();
        if (minElementSize == 0) minElementSize = 1;
        if (n > remaining() / minElementSize) fail("length exceeds the data");
        return static_cast<size_t>(n);
    }
    std::span<const uint8_t> blob() { return take(length()); }
    std::string_view str() {
        auto b = blob();
        return {reinterpret_cast<const char*>(b.data()), b.size()};
    }
    std::span<const uint8_t> take(size_t n) {
        if (n > remaining()) fail("truncated");
        auto s = in_.subspan(pos_, n);
        pos_ += n;
        return s;
    }
    size_t remaining() const noexcept { return in_.size() - pos_; }
    size_t position() const noexcept { return pos_; }
    bool atEnd() const noexcept { return pos_ == in_.size(); }
    // The next byte, left unread.
    uint8_t peek() const {
        if (pos_ >= in_.size()) fail("truncated");
        return in_[pos_];
    }
    // The bytes read since position `at`.
    std::span<const uint8_t> readSince(size_t at) const noexcept {
        return in_.subspan(at, pos_ - at);
    }
    // Gives the memory of the bytes read so far back to the system, in whole
    // blocks of 2 MB, when the reader was made of bytes to be read once and
    // nothing read before is looked at again: a large answer shrinks as the
    // recordset it holds grows. Otherwise nothing.
    void giveBack() noexcept;
    // Raises InvalidData naming the position (or the position `at`).
    [[noreturn]] void fail(std::string_view what) const { failAt(pos_, what); }
    [[noreturn]] void failAt(size_t at, std::string_view what) const;

private:
    template <class T>
    T fixed() {
        if (sizeof(T) > remaining()) fail("truncated");
        T v;
        std::memcpy(&v, in_.data() + pos_, sizeof v);
        pos_ += sizeof v;
        return v;
    }
    uint64_t varintLong();
    std::span<const uint8_t> in_;
    size_t pos_ = 0;
    bool consumed_ = false;
    size_t givenBack_ = 0;
};

// An object that can be written into a property bag's byte form. The tag names
// its kind in the bytes ("Recordset", "PropertyBag") and selects the loader.
class Persistable : public virtual Object {
public:
    virtual std::string_view persistTag() const = 0;
    virtual void persist(ByteWriter& w) const = 0;
    // The number of bytes persist() will write, so that a writer sizes its
    // buffer once; 0 when not known ahead.
    virtual size_t persistSize() const { return 0; }
};

using PersistLoader = ObjectRef (*)(ByteReader& r, int depth);

// Loaders by tag. Kinds register themselves once at start-up.
void registerPersistLoader(std::string_view tag, PersistLoader loader);
PersistLoader findPersistLoader(std::string_view tag);

// Nesting limit for bags holding bags holding recordsets ...
inline constexpr int kMaxPersistDepth = 32;

}  // namespace pelta

/*
 * Holds the out-of-line parts of the byte writer and reader: varint encoding and decoding, the
 * release of memory already read, error raising, and a registry that maps persist tags to loader
 * functions. The registry is one map for the whole process, guarded by one mutex.
 */
#include "platform/data/bytes.h"

#include <sys/mman.h>

#include <map>
#include <mutex>

#include "platform/automation/error.h"

namespace pelta {

// Emits seven bits per byte, low bits first, with 0x80 marking that more bytes follow: 300 becomes
// 0xAC 0x02.
void ByteWriter::varint(uint64_t v) {
    while (v >= 0x80) {
        out_.push_back(static_cast<uint8_t>(v | 0x80));
        v >>= 7;
    }
    out_.push_back(static_cast<uint8_t>(v));
}

void ByteWriter::blob(std::span<const uint8_t> b) {
    varint(b.size());
    raw(b.data(), b.size());
}

void ByteWriter::str(std::string_view s) {
    varint(s.size());
    raw(s.data(), s.size());
}

void ByteReader::giveBack() noexcept {
    if (!consumed_) return;
    // Whole blocks of a huge page, so that none is split and kept.
    constexpr uintptr_t kBlock = uintptr_t{2} << 20;
    const auto base = reinterpret_cast<uintptr_t>(in_.data());
    // from rounds the first unreleased address up to a block boundary and to rounds the read
    // position down, so only whole blocks that were read completely are released. With an aligned
    // base, nothing given back yet and the position at 5 MB, 4 MB are released and givenBack_
    // becomes 4 MB.
    const uintptr_t from = (base + givenBack_ + kBlock - 1) & ~(kBlock - 1);
    const uintptr_t to = (base + pos_) & ~(kBlock - 1);
    if (to <= from) return;
    ::madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
    givenBack_ = to - base;
}

void ByteReader::failAt(size_t at, std::string_view what) const {
    raise(errc::InvalidData,
          "Malformed data at byte " + std::to_string(at) + ": " + std::string(what), "ByteReader");
}

uint64_t ByteReader::varintLong() {
    uint64_t v = 0;
    for (int shift = 0; shift < 64; shift += 7) {
        uint8_t b = u8();
        // The tenth byte carries only bit 63, so any value above 1 there would overflow 64 bits.
        if (shift == 63 && b > 1) fail("varint overflow");
        v |= static_cast<uint64_t>(b & 0x7F) << shift;
        if (!(b & 0x80)) return v;
    }
    fail("varint too long");
}

namespace {
std::mutex g_loadersMutex;
std::map<std::string, PersistLoader, std::less<>>& loaders() {
    static std::map<std::string, PersistLoader, std::less<>> m;
    return m;
}
}  // namespace

void registerPersistLoader(std::string_view tag, PersistLoader loader) {
    std::lock_guard lock(g_loadersMutex);
    // Registering the same tag again replaces its loader.
    loaders()[std::string(tag)] = loader;
}

PersistLoader findPersistLoader(std::string_view tag) {
    std::lock_guard lock(g_loadersMutex);
    auto it = loaders().find(tag);
    return it == loaders().end() ? nullptr : it->second;
}

}  // namespace pelta

/*
 * Parses, generates and prints 16-byte GUIDs. parse accepts the 36-character dashed form, with or
 * without braces, and reads each byte's two digits through kDigitsAt and kHex. generate fills the
 * bytes from a per-thread Mersenne Twister and sets the RFC 4122 version 4 and variant bits.
 * toString writes the braced, upper-case form.
 */
#include "platform/automation/guid.h"

#include <array>
#include <random>

namespace pelta {

namespace {

// Hex digit values by byte; 0xFF for anything else.
constexpr std::array<uint8_t, 256> kHex = [] {
    std::array<uint8_t, 256> t{};
    for (auto& v : t)
        v = 0xFF;
    for (int c = 0; c < 10; ++c)
        t['0' + c] = static_cast<uint8_t>(c);
    for (int c = 0; c < 6; ++c) {
        t['a' + c] = static_cast<uint8_t>(10 + c);
        t['A' + c] = static_cast<uint8_t>(10 + c);
    }
    return t;
}();

// Where each byte's two digits start in "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx".
constexpr uint8_t kDigitsAt[16] = {0, 2, 4, 6, 9, 11, 14, 16, 19, 21, 24, 26, 28, 30, 32, 34};

}  // namespace

std::optional<Guid> Guid::parse(std::string_view t) noexcept {
    if (t.size() == 38) {
        // Only a 38-character text is stripped of its braces; any other length must already be the
        // bare 36 characters.
        if (t.front() != '{' || t.back() != '}') return std::nullopt;
        t = t.substr(1, 36);
    }
    if (t.size() != 36 || t[8] != '-' || t[13] != '-' || t[18] != '-' || t[23] != '-')
        return std::nullopt;
    Guid g;
    unsigned bad = 0;
    for (size_t b = 0; b < 16; ++b) {
        const uint8_t hi = kHex[static_cast<uint8_t>(t[kDigitsAt[b]])];
        const uint8_t lo = kHex[static_cast<uint8_t>(t[kDigitsAt[b] + 1])];
        // A non-hex character maps to 0xFF, so its high bits mark the text as bad; a single test
        // after the loop rejects it.
        bad |= (hi | lo) & 0xF0u;
        g.bytes[b] = static_cast<uint8_t>(hi << 4 | lo);
    }
    if (bad) return std::nullopt;
    return g;
}

Guid Guid::generate() {
    // Each thread seeds its own generator once and reuses it.
    thread_local std::mt19937_64 rng{std::random_device{}()};
    Guid g;
    for (size_t i = 0; i < 16; i += 8) {
        uint64_t r = rng();
        for (size_t k = 0; k < 8; ++k)
            g.bytes[i + k] = static_cast<uint8_t>(r >> (8 * k));
    }
    // The top nibble of byte 6 becomes 4 (version 4), and the top two bits of byte 8 become 10
    // (the RFC 4122 variant).
    g.bytes[6] = static_cast<uint8_t>((g.bytes[6] & 0x0F) | 0x40);
    g.bytes[8] = static_cast<uint8_t>((g.bytes[8] & 0x3F) | 0x80);
    return g;
}

std::string Guid::toString() const {
    static constexpr char hex[] = "0123456789ABCDEF";
    // Written in place: a key is formatted for every row a list compares.
    std::string s(38, '{');
    char* out = s.data() + 1;
    for (size_t i = 0; i < 16; ++i) {
        // Dashes go before bytes 4, 6, 8 and 10, which gives the 8-4-4-4-12 digit groups.
        if (i == 4 || i == 6 || i == 8 || i == 10) *out++ = '-';
        *out++ = hex[bytes[i] >> 4];
        *out++ = hex[bytes[i] & 15];
    }
    *out = '}';
    return s;
}

bool Guid::isNull() const noexcept {
    // Null means all 16 bytes are zero.
    for (auto b : bytes)
        if (b) return false;
    return true;
}

std::string newGuidString() {
    return Guid::generate().toString();
}

}  // namespace pelta

// Case-insensitive matching of text for the recordset's filters: equal,
// prefix, suffix and contains (LIKE and the quick filters). Included by
// filter.cpp only, whose scans of a million rows inline it.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/automation/ascii.h"
#include "platform/data/collation.h"

namespace pelta::rsimpl {

// Case-insensitive text matching. The pattern is folded once. A pattern of
// ASCII characters is matched directly against the text bytes; only the two
// non-ASCII characters whose simple case folding is ASCII (U+017F long s,
// U+212A Kelvin sign) force the general path, which folds the text.

struct FoldTable {
    uint8_t lower[256];
    constexpr FoldTable() : lower() {
        for (int i = 0; i < 256; ++i)
            lower[i] = static_cast<uint8_t>(lowerAscii(static_cast<char>(i)));
    }
};
inline constexpr FoldTable kFold;

// The text holds U+017F (C5 BF) or U+212A (E2 84 AA).
inline bool hasAsciiFoldingChar(std::string_view t) noexcept {
    const auto* p = reinterpret_cast<const uint8_t*>(t.data());
    const size_t n = t.size();
    for (size_t i = 0; i + 1 < n; ++i) {
        if (p[i] == 0xC5 && p[i + 1] == 0xBF) return true;
        if (p[i] == 0xE2 && i + 2 < n && p[i + 1] == 0x84 && p[i + 2] == 0xAA) return true;
    }
    return false;
}

enum class TextMode : uint8_t { Equal, Prefix, Suffix, Contains, Any };

// A byte a text must hold to hold a character of a folded pattern: the
// pattern's rarest letter whose folded form comes from nothing but itself
// and its capital, as the two trail bytes of their UTF-8 forms. Bulgarian
// letters rank by how seldom they occur in text; в, д, о, с, т and ъ are
// also the folding of old letter forms (U+1C80..U+1C86), so they are never
// the sieve's letter. A text holding neither byte cannot match.
struct Sieve {
    uint8_t lower = 0, upper = 0;
    bool active = false;
};

inline Sieve sieveOf(std::string_view folded) noexcept {
    // From the most to the least frequent; a letter not listed is not used.
    static constexpr std::string_view kByFrequency = "еаинрлкпмзяубчгжйшцфхщюьѝ";
    Sieve best;
    size_t bestRank = 0;
    for (size_t i = 0; i + 1 < folded.size(); ++i) {
        const auto c = static_cast<uint8_t>(folded[i]);
        if (c != 0xD0 && c != 0xD1) continue;
        const std::string_view letter = folded.substr(i, 2);
        size_t rank = std::string_view::npos;
        for (size_t k = 0; k + 1 < kByFrequency.size(); k += 2)
            if (kByFrequency.substr(k, 2) == letter) rank = k / 2 + 1;
        if (rank == std::string_view::npos || rank <= bestRank) continue;
        // The capital of а..п is D0 90..9F, of р..я D0 A0..AF, of ѐ..џ D0 80..8F.
        const auto d = static_cast<uint8_t>(folded[i + 1]);
        uint8_t capital = 0;
        if (c == 0xD0 && d >= 0xB0)
            capital = static_cast<uint8_t>(d - 0x20);
        else if (c == 0xD1 && d < 0x90)
            capital = static_cast<uint8_t>(d + 0x20);
        else if (c == 0xD1 && d < 0xA0)
            capital = static_cast<uint8_t>(d - 0x10);
        else
            continue;
        best = {d, capital, true};
        bestRank = rank;
    }
    return best;
}

// Whether `text` holds the byte `a` or the byte `b`, eight bytes at a time.
inline bool holdsEither(std::string_view text, uint8_t a, uint8_t b) noexcept {
    constexpr uint64_t ones = 0x0101010101010101ull, highs = 0x8080808080808080ull;
    const auto* t = reinterpret_cast<const uint8_t*>(text.data());
    const size_t n = text.size();
    const uint64_t wa = a * ones, wb = b * ones;
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t w;
        std::memcpy(&w, t + i, 8);
        const uint64_t xa = w ^ wa, xb = w ^ wb;
        if (((xa - ones) & ~xa & highs) | ((xb - ones) & ~xb & highs)) return true;
    }
    for (; i < n; ++i)
        if (t[i] == a || t[i] == b) return true;
    return false;
}

class TextMatcher {
public:
    void init(std::string_view pattern, TextMode mode) {
        pat_ = foldCase(pattern);
        mode_ = mode;
        ascii_ = true;
        for (char c : pat_)
            if (static_cast<uint8_t>(c) >= 0x80) ascii_ = false;
        sieve_ = mode == TextMode::Any ? Sieve{} : sieveOf(pat_);
        anchor_ = 0;
        for (size_t i = 0; i < pat_.size(); ++i) {
            const auto c = static_cast<uint8_t>(pat_[i]);
            if (c != 0xD0 && c != 0xD1 && c != ' ') {
                anchor_ = i;
                break;
            }
        }
    }

    bool match(std::string_view t) const {
        if (ascii_) {
            int r = fastMatch(t);
            if (r >= 0) return r != 0;
            return slowMatch(t);
        }
        // A pattern beyond ASCII (Cyrillic): a text without its sieve's
        // letter is passed over unread; one of ASCII and Cyrillic letters is
        // folded inline, byte for byte.
        if (sieve_.active && !holdsEither(t, sieve_.lower, sieve_.upper)) return false;
        std::string& f = buffer();
        if (foldInline(t, f)) return matchFolded(f);
        return slowMatch(t);
    }

    // Whether the folded pattern is ASCII: text of nothing but ASCII folds to
    // ASCII and cannot hold a pattern that is not.
    bool asciiPattern() const noexcept { return ascii_; }

    int compare(std::string_view t) const {
        std::string& f = buffer();
        f.clear();
        foldCaseAppend(t, f);
        int c = f.compare(pat_);
        return c < 0 ? -1 : c > 0 ? 1 : 0;
    }

private:
    static std::string& buffer() {
        thread_local std::string b;
        return b;
    }

    // 1 match, 0 no match, -1 undecided.
    int fastMatch(std::string_view text) const {
        const auto* t = reinterpret_cast<const uint8_t*>(text.data());
        const auto* p = reinterpret_cast<const uint8_t*>(pat_.data());
        const size_t n = text.size(), m = pat_.size();
        switch (mode_) {
            case TextMode::Any:
                return 1;
            case TextMode::Equal:
                if (n < m) return 0;
                if (n == m) {
                    for (size_t i = 0; i < m; ++i)
                        if (kFold.lower[t[i]] != p[i]) return 0;
                    return 1;
                }
                return hasAsciiFoldingChar(text) ? -1 : 0;
            case TextMode::Prefix:
                for (size_t j = 0; j < m; ++j) {
                    if (j >= n) return 0;
                    uint8_t c = t[j];
                    if (c >= 0x80) return (c == 0xC5 || c == 0xE2) ? -1 : 0;
                    if (kFold.lower[c] != p[j]) return 0;
                }
                return 1;
            case TextMode::Suffix:
                for (size_t j = 0; j < m; ++j) {
                    if (j >= n) return 0;
                    uint8_t c = t[n - 1 - j];
                    if (c >= 0x80) return (c == 0xBF || c == 0xAA) ? -1 : 0;
                    if (kFold.lower[c] != p[m - 1 - j]) return 0;
                }
                return 1;
            case TextMode::Contains: {
                if (m == 0) return 1;
                if (n >= m) {
                    const uint8_t p0 = p[0];
                    const size_t last = n - m;
                    for (size_t i = 0; i <= last; ++i) {
                        if (kFold.lower[t[i]] != p0) continue;
                        size_t k = 1;
                        while (k < m && kFold.lower[t[i + k]] == p[k])
                            ++k;
                        if (k == m) return 1;
                    }
                }
                return hasAsciiFoldingChar(text) ? -1 : 0;
            }
        }
        return -1;
    }

    // Folds `text` into `out` as foldCaseAppend does when the text holds
    // nothing beyond ASCII and the Cyrillic letters U+0400..U+045F, whose
    // folded forms keep their two bytes; false (out undefined) otherwise.
    static bool foldInline(std::string_view text, std::string& out) {
        const size_t n = text.size();
        out.resize(n);
        const auto* t = reinterpret_cast<const uint8_t*>(text.data());
        auto* o = reinterpret_cast<uint8_t*>(out.data());
        size_t i = 0;
        while (i < n) {
            // Eight ASCII bytes at a time.
            if (i + 8 <= n) {
                uint64_t w;
                std::memcpy(&w, t + i, 8);
                if ((w & 0x8080808080808080ull) == 0) {
                    for (size_t k = 0; k < 8; ++k)
                        o[i + k] = kFold.lower[t[i + k]];
                    i += 8;
                    continue;
                }
            }
            const uint8_t c = t[i];
            if (c < 0x80) {
                o[i++] = kFold.lower[c];
                continue;
            }
            if (i + 1 >= n) return false;
            const uint8_t d = t[i + 1];
            if ((d & 0xC0) != 0x80) return false;
            if (c == 0xD0) {
                if (d < 0x90) {  // Ѐ..Џ to ѐ..џ
                    o[i] = 0xD1;
                    o[i + 1] = static_cast<uint8_t>(d + 0x10);
                } else if (d < 0xA0) {  // А..П to а..п
                    o[i] = 0xD0;
                    o[i + 1] = static_cast<uint8_t>(d + 0x20);
                } else if (d < 0xB0) {  // Р..Я to р..я
                    o[i] = 0xD1;
                    o[i + 1] = static_cast<uint8_t>(d - 0x20);
                } else {  // а..п
                    o[i] = c;
                    o[i + 1] = d;
                }
            } else if (c == 0xD1 && d < 0xA0) {  // р..я, ѐ..џ
                o[i] = c;
                o[i + 1] = d;
            } else {
                return false;
            }
            i += 2;
        }
        return true;
    }

    bool slowMatch(std::string_view t) const {
        std::string& f = buffer();
        f.clear();
        foldCaseAppend(t, f);
        return matchFolded(f);
    }

    bool matchFolded(std::string_view fv) const {
        switch (mode_) {
            case TextMode::Any:
                return true;
            case TextMode::Equal:
                return fv == pat_;
            case TextMode::Prefix:
                return fv.starts_with(pat_);
            case TextMode::Suffix:
                return fv.ends_with(pat_);
            case TextMode::Contains: {
                // Cyrillic text repeats its lead bytes: the scan looks for
                // the pattern's anchor, its first byte that is neither a
                // lead of a Cyrillic letter nor a space, and compares the
                // pattern around each one found.
                const size_t m = pat_.size(), k = anchor_;
                if (m == 0) return true;
                if (fv.size() < m) return false;
                const char* base = fv.data();
                const char* end =
                    base + fv.size() - (m - 1 - k);  // past the last place of the anchor
                for (const char* at = base + k; at < end;) {
                    const void* hit = std::memchr(at, pat_[k], static_cast<size_t>(end - at));
                    if (!hit) return false;
                    const char* h = static_cast<const char*>(hit);
                    if (std::memcmp(h - k, pat_.data(), m) == 0) return true;
                    at = h + 1;
                }
                return false;
            }
        }
        return false;
    }

    std::string pat_;
    TextMode mode_ = TextMode::Equal;
    bool ascii_ = true;
    size_t anchor_ = 0;  // the byte of the pattern a search looks for first
    Sieve sieve_;
};

}  // namespace pelta::rsimpl

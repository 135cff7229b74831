/*
 * Provides case folding and sort keys for text. foldCaseAppend folds UTF-8 one code point at a
 * time, with a fast ASCII path and a direct mapping for Cyrillic capitals, and equalsIgnoreCase
 * compares through it after an ASCII shortcut. SortKeyMaker wraps an ICU collator and appends byte
 * sort keys, and all calls on one instance share one UTF-16 buffer.
 */
#include "platform/data/collation.h"

#include <unicode/uchar.h>
#include <unicode/ucol.h>
#include <unicode/ustring.h>
#include <unicode/utf8.h>

#include <vector>

#include "platform/automation/error.h"

namespace pelta {

namespace {

// Maps the basic Cyrillic capitals and the Ѐ..Џ range to lower case directly, leaves the
// lower-case letters as they are, and hands every other code point to ICU's default case folding.
inline UChar32 foldCodePoint(UChar32 c) noexcept {
    if (c >= 0x410 && c <= 0x42F) return c + 0x20;  // А..Я
    if (c >= 0x430 && c <= 0x45F) return c;         // а..я, ѐ..џ
    if (c >= 0x400 && c <= 0x40F) return c + 0x50;  // Ѐ..Џ
    return u_foldCase(c, U_FOLD_CASE_DEFAULT);
}

}  // namespace

void foldCaseAppend(std::string_view in, std::string& out) {
    const auto* s = reinterpret_cast<const uint8_t*>(in.data());
    const int32_t n = static_cast<int32_t>(in.size());
    out.reserve(out.size() + in.size());
    int32_t i = 0;
    while (i < n) {
        uint8_t b = s[i];
        if (b < 0x80) {
            out.push_back(static_cast<char>(b >= 'A' && b <= 'Z' ? b + 32 : b));
            ++i;
            continue;
        }
        int32_t start = i;
        UChar32 c;
        U8_NEXT(s, i, n, c);
        // A malformed sequence leaves c negative and i past the bad bytes, which are copied
        // unchanged.
        if (c < 0) {
            out.append(in.data() + start, static_cast<size_t>(i - start));
            continue;
        }
        UChar32 f = foldCodePoint(c);
        char buf[4];
        int32_t len = 0;
        // Four bytes hold any code point in UTF-8.
        U8_APPEND_UNSAFE(buf, len, f);
        out.append(buf, static_cast<size_t>(len));
    }
}

std::string foldCase(std::string_view in) {
    std::string out;
    foldCaseAppend(in, out);
    return out;
}

namespace {
bool isAscii(std::string_view s) noexcept {
    for (char c : s)
        if (static_cast<uint8_t>(c) & 0x80) return false;
    return true;
}
}  // namespace

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    // Equal lengths compare byte by byte while both texts are ASCII; the first non-ASCII byte
    // drops to the full fold below.
    if (a.size() == b.size()) {
        bool ascii = true;
        for (size_t i = 0; i < a.size(); ++i) {
            uint8_t x = static_cast<uint8_t>(a[i]), y = static_cast<uint8_t>(b[i]);
            if ((x | y) & 0x80) {
                ascii = false;
                break;
            }
            if (x >= 'A' && x <= 'Z') x += 32;
            if (y >= 'A' && y <= 'Z') y += 32;
            if (x != y) return false;
        }
        if (ascii) return true;
    } else if (isAscii(a) && isAscii(b)) {
        return false;  // ASCII folds one byte for one: lengths stay apart
    }
    return foldCase(a) == foldCase(b);
}

struct SortKeyMaker::Impl {
    UCollator* coll = nullptr;
    std::vector<UChar> utf16;
};

SortKeyMaker::SortKeyMaker(const char* locale) : impl_(std::make_unique<Impl>()) {
    UErrorCode err = U_ZERO_ERROR;
    impl_->coll = ucol_open(locale, &err);
    // An unknown or failing locale falls back to the root collation; construction raises only if
    // that fails too.
    if (U_FAILURE(err) || !impl_->coll) {
        err = U_ZERO_ERROR;
        impl_->coll = ucol_open("", &err);
    }
    if (U_FAILURE(err) || !impl_->coll)
        raise(errc::Fail, "Cannot open the text collation", "Recordset");
}

SortKeyMaker::~SortKeyMaker() {
    if (impl_->coll) ucol_close(impl_->coll);
}

void SortKeyMaker::append(std::string_view text, std::string& out) {
    auto& buf = impl_->utf16;
    // A UTF-16 text never has more units than the UTF-8 bytes it came from, so the size plus one
    // fits it. Invalid sequences become U+FFFD, and a failed conversion yields an empty key input.
    if (buf.size() < text.size() + 1) buf.resize(text.size() + 1);
    UErrorCode err = U_ZERO_ERROR;
    int32_t len16 = 0;
    u_strFromUTF8WithSub(buf.data(), static_cast<int32_t>(buf.size()), &len16, text.data(),
                         static_cast<int32_t>(text.size()), 0xFFFD, nullptr, &err);
    if (U_FAILURE(err)) len16 = 0;
    size_t at = out.size();
    size_t room = text.size() * 4 + 32;
    for (;;) {
        out.resize(at + room);
        int32_t need = ucol_getSortKey(impl_->coll, buf.data(), len16,
                                       reinterpret_cast<uint8_t*>(out.data() + at),
                                       static_cast<int32_t>(room));
        // ucol_getSortKey returns the full length including its terminating zero. A result of zero
        // or less appends nothing, and a length above room retries with exactly that room.
        if (need <= 0) {
            out.resize(at);
            return;
        }
        if (static_cast<size_t>(need) <= room) {
            out.resize(at + static_cast<size_t>(need) - 1);  // drop the terminating zero
            return;
        }
        room = static_cast<size_t>(need);
    }
}

}  // namespace pelta

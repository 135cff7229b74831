// The plain text of an RTF note: a single pass over the document, keeping
// per group whether its text is shown and how many characters follow a
// "\uN" in place of the character.
#include "platform/data/rich_text.h"

#include <unicode/ucnv.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace pelta {
namespace {

// Encodes the code point in 1 to 4 bytes by its range; for example, U+00E9 becomes C3 A9.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The characters of the 256 bytes of a Windows code page; U+FFFD where the
// page has none or is unknown.
std::array<char16_t, 256> codePage(int number) {
    // Every entry starts as U+FFFD, so an unknown page name, which makes ucnv_open fail, leaves
    // the whole table as U+FFFD.
    std::array<char16_t, 256> table{};
    table.fill(u'\uFFFD');
    UErrorCode status = U_ZERO_ERROR;
    const std::string name = "windows-" + std::to_string(number);
    std::unique_ptr<UConverter, decltype(&ucnv_close)> cnv(ucnv_open(name.c_str(), &status),
                                                           &ucnv_close);
    if (U_FAILURE(status)) return table;
    for (int b = 0; b < 256; ++b) {
        const char byte = static_cast<char>(b);
        UChar out[4];
        status = U_ZERO_ERROR;
        // The converter is reset before each byte so that no state carries over from the byte
        // before. Only a result of exactly one UTF-16 unit is kept.
        ucnv_resetToUnicode(cnv.get());
        const int32_t n = ucnv_toUChars(cnv.get(), out, 4, &byte, 1, &status);
        if (U_SUCCESS(status) && n == 1) table[static_cast<size_t>(b)] = out[0];
    }
    return table;
}

// Groups whose text is never shown: tables, pictures, document information,
// field instructions, headers and footers.
bool hiddenDestination(std::string_view word) {
    // These words hide a group only when they are its first word; word_ checks fresh.
    static constexpr std::string_view kHidden[] = {
        "fonttbl",   "colortbl",     "stylesheet",        "info",
        "pict",      "listtable",    "listoverridetable", "rsidtbl",
        "generator", "xmlnstbl",     "themedata",         "colorschememapping",
        "datastore", "latentstyles", "fldinst",           "header",
        "footer",    "headerl",      "headerr",           "headerf",
        "footerl",   "footerr",      "footerf",           "object",
        "filetbl",   "revtbl",       "nonshppict"};
    for (std::string_view h : kHidden)
        if (word == h) return true;
    return false;
}

bool isLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// state_ belongs to the current group. Each '{' pushes it onto groups_ and each '}' restores it,
// so hidden and uc end with their group. skipLeft_ is cleared at both boundaries.
class Reader {
public:
    explicit Reader(std::string_view rtf) : in_(rtf) {}

    std::string run() {
        while (pos_ < in_.size()) {
            const char c = in_[pos_++];
            if (c == '{') {
                groups_.push_back(state_);
                state_.fresh = true;
                skipLeft_ = 0;
            } else if (c == '}') {
                // A '}' with nothing on the stack closes the group that richTextToPlain entered,
                // and anything after it is ignored.
                if (groups_.empty()) break;  // the document's own group ends
                state_ = groups_.back();
                groups_.pop_back();
                skipLeft_ = 0;
            } else if (c == '\\') {
                control();
            } else if (c == '\r' || c == '\n') {
                // Line breaks of the file are not text.
            } else if (static_cast<unsigned char>(c) >= 0x80) {
                rawByte(static_cast<unsigned char>(c));
            } else {
                character(static_cast<unsigned char>(c));
            }
        }
        // A high surrogate still waiting at the end becomes U+FFFD, and trailing line breaks are
        // trimmed, so "Hi\r\n\r\n" gives "Hi".
        flushSurrogate();
        while (out_.size() >= 2 && out_.ends_with("\r\n"))
            out_.resize(out_.size() - 2);
        return std::move(out_);
    }

private:
    struct State {
        bool hidden = false;
        bool fresh = true;  // nothing yet read in this group
        int uc = 1;         // characters that stand in for a "\uN"
    };

    // The code page is loaded only on the first byte of 0x80 or above after the page number is set
    // or changed, so a document that stays in ASCII never opens a converter.
    char32_t byteChar(unsigned char b) {
        if (b < 0x80) return b;
        if (!pageLoaded_) {
            page_ = codePage(pageNumber_);
            pageLoaded_ = true;
        }
        return page_[b];
    }

    // RTF is written in seven bits, but some programs put text in as UTF-8:
    // a well-formed UTF-8 sequence is taken as one character, any other byte
    // as a byte of the code page.
    void rawByte(unsigned char b) {
        const size_t start = pos_ - 1;
        // The lead byte gives the length; 0xC0, 0xC1 and 0x80–0xBF give 1 and are never taken as
        // UTF-8.
        const size_t len = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 ? 2 : 1;
        if (len > 1 && start + len <= in_.size()) {
            // For example, C3 A9 gives (0x03 << 6) | 0x29 = 0xE9. Overlong forms (below `least`),
            // surrogates and values above U+10FFFF fall back to the code page, and only the lead
            // byte is consumed.
            char32_t c = b & (len == 2 ? 0x1F : len == 3 ? 0x0F : 0x07);
            bool ok = b <= 0xF4;
            for (size_t i = 1; ok && i < len; ++i) {
                const auto next = static_cast<unsigned char>(in_[start + i]);
                ok = (next & 0xC0) == 0x80;
                c = (c << 6) | (next & 0x3F);
            }
            const char32_t least = len == 2 ? 0x80 : len == 3 ? 0x800 : 0x10000;
            if (ok && c >= least && c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF)) {
                pos_ = start + len;
                character(c);
                return;
            }
        }
        character(byteChar(b));
    }

    void character(char32_t c) {
        state_.fresh = false;
        if (skipLeft_ > 0) {
            --skipLeft_;
            return;
        }
        emit(c);
    }

    void emit(char32_t c) {
        if (state_.hidden) return;
        if (c >= 0xD800 && c <= 0xDBFF) {
            flushSurrogate();
            high_ = c;
            return;
        }
        if (c >= 0xDC00 && c <= 0xDFFF) {
            if (high_ != 0) {
                appendUtf8(out_, 0x10000 + ((high_ - 0xD800) << 10) + (c - 0xDC00));
                high_ = 0;
            } else {
                appendUtf8(out_, 0xFFFD);
            }
            return;
        }
        flushSurrogate();
        appendUtf8(out_, c);
    }

    void emitText(std::string_view text) {
        if (state_.hidden) return;
        flushSurrogate();
        out_ += text;
    }

    // A high surrogate followed by anything other than a low one becomes U+FFFD, written before
    // that next character.
    void flushSurrogate() {
        if (high_ == 0) return;
        high_ = 0;
        appendUtf8(out_, 0xFFFD);
    }

    void control() {
        if (pos_ >= in_.size()) return;
        const char c = in_[pos_];
        if (isLetter(c)) {
            const size_t start = pos_;
            // A control word is at most 32 letters, then an optional '-' and digits.
            while (pos_ < in_.size() && isLetter(in_[pos_]) && pos_ - start < 32)
                ++pos_;
            const std::string_view word = in_.substr(start, pos_ - start);
            bool hasNumber = false;
            bool negative = false;
            long number = 0;
            if (pos_ < in_.size() && in_[pos_] == '-' && pos_ + 1 < in_.size() &&
                isDigit(in_[pos_ + 1])) {
                negative = true;
                ++pos_;
            }
            while (pos_ < in_.size() && isDigit(in_[pos_])) {
                hasNumber = true;
                // Digits past 10,000,000 are consumed but no longer added, so the number cannot
                // overflow.
                if (number < 10'000'000) number = number * 10 + (in_[pos_] - '0');
                ++pos_;
            }
            if (pos_ < in_.size() && in_[pos_] == ' ') ++pos_;  // the word's delimiter
            word_(word, hasNumber, negative ? -number : number);
            return;
        }
        ++pos_;
        switch (c) {
            case '\'': {
                // "\'" with fewer than two characters left ends reading. A pair that is not hex
                // consumes both characters and shows nothing.
                if (pos_ + 2 > in_.size()) {
                    pos_ = in_.size();
                    return;
                }
                const int hi = hexValue(in_[pos_]);
                const int lo = hexValue(in_[pos_ + 1]);
                pos_ += 2;
                if (hi < 0 || lo < 0) return;
                character(byteChar(static_cast<unsigned char>(hi * 16 + lo)));
                return;
            }
            case '*':
                // "\*" hides only a group that has read nothing yet, as in "{\*\foo x}".
                if (state_.fresh) state_.hidden = true;
                return;
            case '\\':
            case '{':
            case '}':
                character(static_cast<unsigned char>(c));
                return;
            case '~':
                character(0xA0);
                return;
            case '_':
                character('-');
                return;
            case '\r':
            case '\n':
                paragraph();
                return;
            default:
                return;  // "\-" (an optional hyphen) and the rest show nothing
        }
    }

    void paragraph() {
        skipLeft_ = 0;
        state_.fresh = false;
        emitText("\r\n");
    }

    void word_(std::string_view word, bool hasNumber, long number) {
        const bool first = state_.fresh;
        state_.fresh = false;
        // Hidden destinations are recognised only as the first word of a group; elsewhere the same
        // word does nothing.
        if (first && hiddenDestination(word)) {
            state_.hidden = true;
            return;
        }
        if (word == "bin") {
            // Binary data of the given length follows.
            const size_t n = hasNumber && number > 0 ? static_cast<size_t>(number) : 0;
            // The byte count is clamped to what remains of the input, and a missing or
            // non-positive count skips nothing.
            pos_ = n > in_.size() - pos_ ? in_.size() : pos_ + n;
            return;
        }
        if (word == "u" && hasNumber) {
            // Negative numbers are 16-bit values written as signed: -10179 becomes 55357, which is
            // 0xD83D.
            const long code = number < 0 ? number + 65536 : number;
            skipLeft_ = 0;
            emit(code >= 0 && code <= 0xFFFF ? static_cast<char32_t>(code) : 0xFFFD);
            skipLeft_ = state_.uc;
            return;
        }
        // Any other word cancels the characters still to be skipped.
        skipLeft_ = 0;
        if (word == "par" || word == "line" || word == "sect" || word == "page") {
            emitText("\r\n");
        } else if (word == "tab") {
            emitText("\t");
        } else if (word == "uc") {
            // Only 0 to 15 are accepted; a missing or out-of-range number resets to 1.
            state_.uc = hasNumber && number >= 0 && number < 16 ? static_cast<int>(number) : 1;
        } else if (word == "ansicpg") {
            // A different page number forces the table to be reloaded on the next byte that needs
            // it.
            if (hasNumber && number != pageNumber_) {
                pageNumber_ = static_cast<int>(number);
                pageLoaded_ = false;
            }
        } else if (word == "emdash") {
            emit(0x2014);
        } else if (word == "endash") {
            emit(0x2013);
        } else if (word == "bullet") {
            emit(0x2022);
        } else if (word == "lquote") {
            emit(0x2018);
        } else if (word == "rquote") {
            emit(0x2019);
        } else if (word == "ldblquote") {
            emit(0x201C);
        } else if (word == "rdblquote") {
            emit(0x201D);
        } else if (word == "emspace" || word == "enspace" || word == "qmspace") {
            emit(' ');
        }
    }

    std::string_view in_;
    size_t pos_ = 0;
    std::string out_;
    State state_;
    std::vector<State> groups_;
    int skipLeft_ = 0;
    char32_t high_ = 0;
    int pageNumber_ = 1251;
    bool pageLoaded_ = false;
    std::array<char16_t, 256> page_{};
};

}  // namespace

bool isRichText(std::string_view text) noexcept {
    return text.starts_with("{\\rtf");
}

std::string richTextToPlain(std::string_view rtf) {
    // Text that does not start like RTF is returned as it is.
    if (!isRichText(rtf)) return std::string(rtf);
    // The document's own group is entered here, so that its end ends reading.
    return Reader(rtf.substr(1)).run();
}

}  // namespace pelta

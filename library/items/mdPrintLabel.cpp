/*
 * Builds the text a label printer receives. The text is split into UTF-8 characters and broken
 * into paragraphs at line feeds. Each paragraph is wrapped greedily to the width, and the lines
 * are fitted to a fixed count. It also builds the producer line and the wrapper that names the
 * stored form and the number of copies.
 */
#include "library/items/mdPrintLabel.h"

#include <string_view>
#include <vector>

namespace PeltaNom15 {

namespace {

// The text's characters, each as its UTF-8 bytes.
std::vector<std::string> Characters(const std::string& Text) {
    std::vector<std::string> out;
    for (size_t i = 0; i < Text.size(); ++i) {
        // A continuation byte (10xxxxxx) joins the character before it. One at the very start has
        // nothing to join, so it stands as a character of its own.
        if ((static_cast<unsigned char>(Text[i]) & 0xC0) == 0x80 && !out.empty())
            out.back() += Text[i];
        else
            out.emplace_back(1, Text[i]);
    }
    return out;
}

bool IsSeparator(const std::string& c) {
    return c.size() == 1 &&
           std::string_view(" \t\r\n~#$^&*_+-=\\|/").find(c[0]) != std::string_view::npos;
}
bool IsBlank(const std::string& c) {
    return c == " " || c == "\t";
}

std::string Join(const std::vector<std::string>& Chars, size_t From, size_t To) {
    std::string s;
    for (size_t i = From; i < To; ++i)
        s += Chars[i];
    return s;
}

// One paragraph (no line breaks) wrapped to `Width`.
void Wrap(const std::vector<std::string>& Chars, size_t Width, std::vector<std::string>& Lines) {
    size_t at = 0;
    // An empty paragraph, such as the one between two line feeds, still takes one line.
    if (Chars.empty()) {
        Lines.emplace_back();
        return;
    }
    while (at < Chars.size()) {
        // The rest fits on one line, so it ends the paragraph as it is, blanks included.
        if (Chars.size() - at <= Width) {
            Lines.push_back(Join(Chars, at, Chars.size()));
            return;
        }
        // The longest line that ends at a separator: before a blank (the
        // blank dropped) or after another separator (kept on the line).
        size_t end = 0, next = 0;
        // Chars[at + k] exists here because more than Width characters remain. Width 5, "ab
        // cdefg": k runs from 5 down to 2 and finds the blank at 2, giving "ab" and then "cdefg".
        // With "ab-cdefg", k = 3 finds the hyphen before it, giving "ab-" and "cdefg".
        for (size_t k = Width; k >= 1 && next == 0; --k) {
            if (IsBlank(Chars[at + k]))
                end = at + k, next = at + k + 1;
            else if (IsSeparator(Chars[at + k - 1]) && !IsBlank(Chars[at + k - 1]))
                end = next = at + k;
        }
        // With no break point in the first Width characters the word is cut: "abcdefgh" at width 3
        // gives "abc", "def" and "gh".
        if (next == 0) end = next = at + Width;
        Lines.push_back(Join(Chars, at, end));
        at = next;
        // Blanks at the start of the next line are dropped, so a run of spaces at a break leaves
        // none behind.
        while (at < Chars.size() && IsBlank(Chars[at]))
            ++at;
    }
}

}  // namespace

std::string LabelTextBlock(const std::string& Text, int Width, int Height) {
    if (Height <= 0) return {};
    std::vector<std::string> lines, paragraph;
    // A width of zero or less is taken as one character per line, which keeps the wrap loop
    // moving.
    const size_t width = Width > 0 ? static_cast<size_t>(Width) : 1;
    for (const std::string& c : Characters(Text)) {
        // CR is dropped, so CRLF and LF each end one paragraph. The part after the last LF is
        // always wrapped, so a text ending in LF adds one empty line.
        if (c == "\r") continue;
        if (c == "\n") {
            Wrap(paragraph, width, lines);
            paragraph.clear();
            continue;
        }
        paragraph.push_back(c);
    }
    Wrap(paragraph, width, lines);
    // Extra lines are cut and missing ones are padded as empty. For example, empty text with
    // Height 2 gives " \n \n".
    lines.resize(static_cast<size_t>(Height));
    std::string out;
    for (const std::string& line : lines)
        out += (line.empty() ? std::string(" ") : line) + "\n";
    return out;
}

std::string LabelProducerText(const LabelProducer& P) {
    std::vector<std::string> parts;
    // The producer part is written when any of its three fields has data, with the missing ones
    // left empty inside it. The importer part depends on the importer's name alone.
    if (!P.ProducerCountry.empty() || !P.ProducerCgName.empty() || !P.ProducerAddress.empty())
        parts.push_back("ПРОИЗВЕДЕНО В " + P.ProducerCountry + " ОТ " + P.ProducerCgName + ", " +
                        P.ProducerAddress);
    if (!P.ImporterCgName.empty())
        parts.push_back("ВНОСИТЕЛ: " + P.ImporterCgName + ", " + P.ImporterAddress + ", ТЕЛ. " +
                        P.ImporterPhone);
    if (!P.WarrantyPeriod.empty())
        parts.push_back("ГАРАНЦИЯ: " + P.WarrantyPeriod +
                        (P.WarrantyMeasure.empty() ? "" : " " + P.WarrantyMeasure));
    std::string out;
    for (const std::string& p : parts)
        out += (out.empty() ? "" : "; ") + p;
    return out;
}

std::string LabelMessage(const std::string& Form, const std::string& NameBlock,
                         const std::string& ProducerBlock, const std::string& ContentsBlock,
                         int Copies) {
    return "\nFR \"" + Form + "\"\n?\n" + NameBlock + ProducerBlock + ContentsBlock + "P1," +
           std::to_string(Copies) + "\n";
}

}  // namespace PeltaNom15

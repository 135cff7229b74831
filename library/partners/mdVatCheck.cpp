/*
 * Turns a typed VAT number into the SOAP request for the checkVat service, and reads the answer
 * back into tag and value entries. SplitVatNumber feeds VatRequestText. The answer text goes
 * through ScanVatAnswer, whose Scanner walks the elements recursively, keeps only elements without
 * child elements and decodes their entities. VatLocalName and VatNameWithLegalForm then work on
 * single entries. Nothing here keeps state apart from the Scanner that each ScanVatAnswer call
 * creates.
 */
#include "library/partners/mdVatCheck.h"

#include <string_view>
#include <unordered_set>

#include "platform/automation/variant.h"

namespace PeltaNom15 {

namespace {

// The search goes on after the inserted text, so a With that contains What is not replaced again.
std::string ReplaceAll(std::string Text, const std::string& What, const std::string& With) {
    size_t at = 0;
    while ((at = Text.find(What, at)) != std::string::npos) {
        Text.replace(at, What.size(), With);
        at += With.size();
    }
    return Text;
}

// All five XML special characters are escaped, so a typed number cannot close its element or add
// markup to the request.
std::string XmlEscape(const std::string& Text) {
    std::string out;
    out.reserve(Text.size());
    for (char c : Text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&apos;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// "&amp;" is decoded last. "&amp;lt;" must end as "&lt;"; decoding "&amp;" first would turn it
// into "<".
std::string DecodeEntities(std::string Text) {
    Text = ReplaceAll(std::move(Text), "&quot;", "\"");
    Text = ReplaceAll(std::move(Text), "&apos;", "'");
    Text = ReplaceAll(std::move(Text), "&lt;", "<");
    Text = ReplaceAll(std::move(Text), "&gt;", ">");
    return ReplaceAll(std::move(Text), "&amp;", "&");
}

// Deeper nesting than any answer of the service has is not looked into, so
// that a hostile answer cannot exhaust the stack.
constexpr int kMaxDepth = 64;

// Gathers entries for leaf elements. keys_ remembers every tag already added, at any depth, so a
// repeated tag adds nothing.
class Scanner {
public:
    std::vector<VatAnswerEntry> Entries;

    // True when the text holds at least one element.
    bool Scan(std::string_view Text, int Depth) {
        bool found = false;
        size_t pos = 0;
        // Tags whose closing tag is not in the rest of the text: it will not
        // be there further on either.
        std::unordered_set<std::string_view> unclosed;
        // Each pass takes the next '<' … '>' pair, and the tag is its text up to the first space,
        // so attributes are dropped. A prolog such as "<?xml ...?>" has no closing tag and is
        // stepped over.
        for (;;) {
            const size_t open = Text.find('<', pos);
            if (open == std::string_view::npos) break;
            const size_t close = Text.find('>', open + 1);
            if (close == std::string_view::npos) break;
            // Any bracket pair counts as found, even a prolog or a stray closing tag.
            found = true;
            std::string_view tag = Text.substr(open + 1, close - open - 1);
            if (const size_t space = tag.find(' '); space != std::string_view::npos)
                tag = tag.substr(0, space);
            // A tag ending in "/>" is an empty element and is added with an empty value.
            if (Text[close - 1] == '/') {
                Add(std::string(), tag);
                pos = close + 1;
                continue;
            }
            size_t end = std::string_view::npos;
            // The closing tag of a name is searched for only until one search fails. Later
            // openings of that name are then stepped over at once, so a text with many unclosed
            // tags is not searched to its end again each time.
            if (!unclosed.count(tag)) {
                end = Text.find("</" + std::string(tag), close + 1);
                if (end == std::string_view::npos) unclosed.insert(tag);
            }
            if (end == std::string_view::npos) {
                pos = close + 1;
                continue;
            }
            const std::string_view inner = Text.substr(close + 1, end - close - 1);
            // The recursion runs first. An element with child elements adds its children, and only
            // an element with none inside becomes an entry, with its decoded text. At kMaxDepth
            // neither happens. Example: "<a><b>1</b></a>" gives the single entry b = "1".
            if (Depth < kMaxDepth && !Scan(inner, Depth + 1))
                Add(DecodeEntities(std::string(inner)), tag);
            // Reading resumes after the '>' of the closing tag. If that '>' is missing, the rest
            // of the text is not read.
            const size_t endClose = Text.find('>', end + 2);
            if (endClose == std::string_view::npos) break;
            pos = endClose + 1;
        }
        return found;
    }

private:
    void Add(std::string Value, std::string_view Key) {
        if (!keys_.insert(std::string(Key)).second) return;  // the first occurrence wins
        Entries.push_back({std::move(Value), std::string(Key)});
    }
    std::unordered_set<std::string> keys_;
};

}  // namespace

// Only spaces are removed, and "BG" is prepended when the variant reports the first two characters
// numeric. Example: "123 456 789" becomes "BG" and "123456789", while "DE 123" becomes "DE" and
// "123". Fewer than three characters leave VatNumber empty.
VatNumberParts SplitVatNumber(const std::string& Typed) {
    std::string number;
    for (char c : Typed)
        if (c != ' ') number += c;
    if (number.size() >= 2 && pelta::Variant(number.substr(0, 2)).isNumeric())
        number = "BG" + number;
    VatNumberParts parts;
    // Country codes are two Latin letters; anything shorter is sent as it is.
    parts.CountryCode = number.substr(0, 2);
    parts.VatNumber = number.size() > 2 ? number.substr(2) : std::string();
    return parts;
}

// The lines are joined with CRLF. Only the two parts vary, and each is escaped.
std::string VatRequestText(const VatNumberParts& Parts) {
    static constexpr const char* kCrLf = "\r\n";
    std::string s;
    s += "<?xml version=\"1.0\"?>";
    s += kCrLf;
    s += "<e:Envelope xmlns:e='http://schemas.xmlsoap.org/soap/envelope/' "
         "e:encodingStyle='http://schemas.xmlsoap.org/soap/encoding/'>";
    s += kCrLf;
    s += "  <e:Body>";
    s += kCrLf;
    s += "  <f:checkVat xmlns:f='urn:ec.europa.eu:taxud:vies:services:checkVat:types'>";
    s += kCrLf;
    s += "    <f:countryCode>" + XmlEscape(Parts.CountryCode) + "</f:countryCode>";
    s += kCrLf;
    s += "    <f:vatNumber>" + XmlEscape(Parts.VatNumber) + "</f:vatNumber>";
    s += kCrLf;
    s += "  </f:checkVat>";
    s += kCrLf;
    s += "  </e:Body>";
    s += kCrLf;
    s += "</e:Envelope>";
    return s;
}

std::vector<VatAnswerEntry> ScanVatAnswer(const std::string& Answer) {
    Scanner scanner;
    // Scan's result is not needed here: an answer with no elements simply gives no entries.
    scanner.Scan(Answer, 0);
    return std::move(scanner.Entries);
}

std::string VatLocalName(const std::string& Tag) {
    // The search is for the last colon, so "a:b:c" gives "c". A tag without a colon comes back
    // whole.
    const size_t colon = Tag.rfind(':');
    return colon == std::string::npos ? Tag : Tag.substr(colon + 1);
}

std::string VatNameWithLegalForm(const std::string& Name) {
    // The " - " before each form keeps one form that ends another from matching it. " - ООД" does
    // not match the end of "X - ЕООД", so the order of the list does not matter. Example: "АЛФА -
    // АД" becomes "АЛФА АД", and "АЛФА АД" is returned unchanged.
    for (const char* form : {"ЕТ", "ООД", "ЕООД", "АД", "ЕАД", "СД"}) {
        const std::string suffix = std::string(" - ") + form;
        if (Name.size() >= suffix.size() &&
            Name.compare(Name.size() - suffix.size(), suffix.size(), suffix) == 0)
            return Name.substr(0, Name.size() - suffix.size()) + " " + form;
    }
    return Name;
}

}  // namespace PeltaNom15

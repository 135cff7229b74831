/*
 * Turns a barcode's type and text into an image, and checks or corrects check digits.
 * DrawBarcodeImage picks the symbology from the type, or guesses it from the text for the other
 * types. It then scales the bar height and draws through the graphics library, returning SVG and,
 * on request, a Windows metafile. When the code cannot be drawn it returns a message naming the
 * kind and the reason instead. BarCodeCheckDigit computes the check digit for the fixed-length
 * kinds and for the leading SSCC or GTIN of an EAN-128 string, and returns the code with that
 * digit in place; BarCodeTypeName gives each type's shown name.
 */
#include "library/items/mdBarcodeImage.h"

#include <algorithm>

#include "library/frame/mdGlobals.h"
#include "platform/graphics/barcode.h"
#include "platform/graphics/metafile.h"
#include "platform/graphics/svg.h"

namespace PeltaNom15 {

namespace gr = pelta::graphics;

namespace {

// The bars of 100% are 50 modules high (an EAN-13 about two thirds as high
// as wide).
constexpr double kBarHeight = 50;

// Ties a symbology to the name used in messages. Lengths fills the length message and is empty for
// the kinds with no fixed length.
struct Kind {
    gr::Symbology Symbology;
    const char* Name;
    const char* Lengths;  // the lengths of its digits, for messages
};

const Kind kEan13{gr::Symbology::Ean13, "EAN-13", "12 или 13"};
const Kind kEan8{gr::Symbology::Ean8, "EAN-8", "7 или 8"};
const Kind kUpcA{gr::Symbology::UpcA, "UPC-A", "11 или 12"};
const Kind kUpcE{gr::Symbology::UpcE, "UPC-E", "6, 7 или 8"};
const Kind kEan128{gr::Symbology::Gs1_128, "EAN-128", ""};
const Kind kCode128{gr::Symbology::Code128, "Code 128", ""};

// Digits whose last one is their GS1 check digit.
bool CheckedDigits(const std::string& Code) {
    // Needs at least two digits. For "12345678" the check digit is computed over "1234567" and
    // compared with the trailing 8.
    return Code.size() > 1 && gr::allDigits(Code) &&
           gr::gs1CheckDigit(std::string_view(Code).substr(0, Code.size() - 1)) == Code.back();
}

// What (Auto) takes a code for.
const Kind& AutoKind(const std::string& Code) {
    // Only a valid check digit makes the code an EAN or UPC: 13 digits read as EAN-13, 8 as EAN-8
    // and 12 as UPC-A. Anything else, including a 13-digit code with a wrong check digit, falls
    // back to Code 128, and UPC-E is never guessed.
    if (CheckedDigits(Code)) {
        if (Code.size() == 13) return kEan13;
        if (Code.size() == 8) return kEan8;
        if (Code.size() == 12) return kUpcA;
    }
    return kCode128;
}

const Kind& KindOf(int32_t Type, const std::string& Code) {
    switch (Type) {
        case bctEan13:
            return kEan13;
        case bctEan8:
            return kEan8;
        case bctEan128:
            return kEan128;
        case bctUpcA:
            return kUpcA;
        case bctUpcE:
            return kUpcE;
        // Any type not listed, weight and Auto included, is guessed from the code.
        default:
            return AutoKind(Code);
    }
}

// Maps the drawing library's problem to the text of the reason. The check digit the library
// expected is named when it reported one.
std::string Reason(const gr::Barcode& B, const Kind& K) {
    switch (B.problem) {
        case gr::BarcodeProblem::NotDigits:
            return "допустими са само цифри.";
        case gr::BarcodeProblem::Length:
            return Printf("очакват се %1 цифри.", std::string(K.Lengths));
        case gr::BarcodeProblem::CheckDigit:
            return B.expectedCheckDigit ? Printf("некоректна контролна цифра (очаква се %1).",
                                                 std::string(1, B.expectedCheckDigit))
                                        : std::string("некоректна контролна цифра.");
        case gr::BarcodeProblem::NumberSystem:
            return "кодът трябва да започва с 0 или 1.";
        case gr::BarcodeProblem::Characters:
            return "съдържа знаци, които не могат да бъдат кодирани.";
        case gr::BarcodeProblem::Format:
            return "очакват се идентификатори на приложение в скоби с данните им, например "
                   "(01)03800000000072.";
        case gr::BarcodeProblem::TooLong:
            return "кодът е твърде дълъг.";
        default:
            return "кодът не е допустим за този тип.";
    }
}

}  // namespace

std::string BarCodeTypeName(int32_t Type) {
    switch (Type) {
        case bctWeight:
            return "Тегловен";
        case bctAuto:
            return "(Auto)";
        case bctEan13:
            return "EAN-13";
        case bctEan8:
            return "EAN-8";
        case bctEan128:
            return "EAN-128";
        case bctUpcA:
            return "UPC-A";
        case bctUpcE:
            return "UPC-E";
        default:
            // An unknown type gets an empty name.
            return {};
    }
}

namespace {

// The GS1-128 element string's leading SSCC (00) or GTIN (01, 02), with or
// without the application identifier in brackets: where its digits start
// and how many there are with the check digit; 0 when it starts with none.
size_t Gs1KeyDigits(const std::string& Code, size_t& Start) {
    // Example: "(01)03800000000072" is bracketed, with AI "01", Start 4 and length 14. Its size of
    // 18 equals 4 + 14, so 14 is returned and the check digit is at index 17. Unbracketed,
    // "0103800000000072" gives Start 2 and a size of 16.
    const bool bracketed = Code.size() > 4 && Code[0] == '(' && Code[3] == ')';
    const std::string ai = bracketed ? Code.substr(1, 2) : Code.substr(0, 2);
    Start = bracketed ? 4 : 2;
    // AI 00 has 18 digits and AIs 01 and 02 have 14. Any other leading identifier gives 0.
    const size_t length = ai == "00" ? 18 : ai == "01" || ai == "02" ? 14 : 0;
    if (length == 0 || Code.size() < Start + length) return 0;
    // Without brackets the key must be the whole code or end at the next
    // identifier's bracket; a longer run of digits is some other data.
    if (!gr::allDigits(Code.substr(Start, length))) return 0;
    if (!bracketed && Code.size() != Start + length) return 0;
    return length;
}

}  // namespace

bool BarCodeCheckDigit(int32_t Type, const std::string& Code, std::string& Corrected) {
    Corrected = Code;
    if (Type == bctEan128) {
        size_t start = 0;
        const size_t length = Gs1KeyDigits(Code, start);
        // A string without a recognised key is accepted as it is, and Corrected equals Code.
        if (length == 0) return true;
        const char digit = gr::gs1CheckDigit(std::string_view(Code).substr(start, length - 1));
        // Only the key's last digit is replaced; the rest of the element string is kept.
        Corrected[start + length - 1] = digit;
        return Code[start + length - 1] == digit;
    }
    // Codes with non-digits, types without a fixed length and lengths that do not match are
    // accepted unchanged.
    if (!gr::allDigits(Code)) return true;
    size_t length = 0;  // of the code with its check digit
    switch (Type) {
        case bctEan13:
            length = 13;
            break;
        case bctEan8:
            length = 8;
            break;
        case bctUpcA:
            length = 12;
            break;
        case bctUpcE:
            length = 8;
            break;
        case bctAuto:
            // Auto checks only codes of 8, 12 or 13 digits.
            if (Code.size() == 8 || Code.size() == 12 || Code.size() == 13) length = Code.size();
            break;
        default:
            break;
    }
    if (length == 0 || Code.size() != length) return true;
    const std::string body = Code.substr(0, length - 1);
    char digit = 0;
    if (Type == bctUpcE) {
        // A UPC-E code's check digit is computed over its UPC-A expansion. A body that does not
        // expand is accepted as it is.
        const std::string upcA = gr::expandUpcE(body);
        if (upcA.empty()) return true;
        digit = gr::gs1CheckDigit(upcA);
    } else {
        digit = gr::gs1CheckDigit(body);
    }
    // Corrected ends with the computed digit; the result tells whether the given digit matched it.
    Corrected = body + digit;
    return Code.back() == digit;
}

BarcodeImage DrawBarcodeImage(const std::string& Code, const BarcodeImageOptions& Options,
                              bool Metafile) {
    BarcodeImage out;
    // An empty code gives an empty image with no message.
    if (Code.empty()) return out;
    const Kind& kind = KindOf(Options.Type, Code);
    gr::BarcodeOptions o;
    o.symbology = kind.Symbology;
    // HeightPercent is clamped to 10–400. For example, 150 gives 75 modules, 1000 gives 200 and 5
    // gives 5.
    o.barHeight = kBarHeight * std::clamp(Options.HeightPercent, 10, 400) / 100.0;
    o.humanReadable = Options.Digits;
    o.extendedGuards = Options.Separators;
    const gr::Barcode barcode = gr::drawBarcode(Code, o);
    // The kind's name is set even on failure, so the result and the message name the same kind.
    out.Symbology = kind.Name;
    if (!barcode.ok()) {
        out.Message = Printf("Баркодът '%1' не може да бъде изобразен като %2: %3", Code,
                             std::string(kind.Name), Reason(barcode, kind));
        return out;
    }
    out.Svg = gr::toSvg(barcode.drawing);
    // The metafile is made only when the caller asks for it.
    if (Metafile) out.Metafile = gr::toWindowsMetafile(barcode.drawing);
    return out;
}

}  // namespace PeltaNom15

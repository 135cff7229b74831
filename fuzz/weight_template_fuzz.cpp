// Weight-barcode templates and scanned codes as the items' quick find reads
// them: the template's pattern, whether a code fits it, and the weight, lot
// and third value read from the code. The parts read never hold more digits
// than the code has.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "library/items/ctxItemsQuickFind.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    size_t cut = text.find('\n');
    std::string_view pattern = text.substr(0, cut);
    std::string_view code = cut == std::string_view::npos ? "" : text.substr(cut + 1);
    std::string matchPattern = PeltaNom15::WeightPattern(pattern);
    PeltaNom15::MatchesPattern(matchPattern, code);
    PeltaNom15::cWeightCode w = PeltaNom15::DecodeWeightCode(pattern, code);
    auto digits = [](const std::string& s) {
        size_t n = 0;
        for (char c : s)
            n += c != '.';
        return n;
    };
    if (digits(w.Weight) + digits(w.Lot) + digits(w.Third) > code.size()) __builtin_trap();
    return 0;
}

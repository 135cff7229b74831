// Answers of the VAT service as any server might send them: the scanner reads
// every text to the end, keeps each tag once and never decodes more than it
// was given; the name rule and the request take any text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>

#include "library/partners/mdVatCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 65536) return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::set<std::string> keys;
    for (const auto& entry : PeltaNom15::ScanVatAnswer(text)) {
        // Each tag once, and every value lies in the answer (decoding only shortens).
        if (!keys.insert(entry.Key).second) std::abort();
        if (entry.Value.size() > text.size() || entry.Key.size() > text.size()) std::abort();
        (void)PeltaNom15::VatLocalName(entry.Key);
        if (PeltaNom15::VatNameWithLegalForm(entry.Value).size() > entry.Value.size()) std::abort();
    }
    const auto parts = PeltaNom15::SplitVatNumber(text);
    // What the person typed never adds elements to the request.
    const std::string request = PeltaNom15::VatRequestText(parts);
    const auto sent = PeltaNom15::ScanVatAnswer(request);
    if (sent.size() != 2 || sent[0].Key != "f:countryCode" || sent[0].Value != parts.CountryCode ||
        sent[1].Key != "f:vatNumber" || sent[1].Value != parts.VatNumber)
        std::abort();
    return 0;
}

// Identification numbers as a person types them: personal and company
// numbers and the typed number the partner form checks. Any text gives an
// answer, never a crash.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "library/partners/mdCgChecks.h"
#include "platform/automation/error.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        PeltaNom15::CheckPersonalNumber(text);
        PeltaNom15::CheckCompanyNumber(text);
        PeltaNom15::CheckIdentNumber(text);
    } catch (const pelta::Error&) {
    }
    return 0;
}

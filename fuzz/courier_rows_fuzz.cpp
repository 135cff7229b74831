// Answers of a courier's service as any server might send them: each is
// read into the courier columns or refused with InvalidData, never
// anything else; a refusal's text is read from any answer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "framework/courier_services.h"
#include "platform/automation/error.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 65536) return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        auto rows = pelta::fw::decodeCourierRows(text);
        if (rows->fieldCount() != pelta::fw::courierColumns().size()) std::abort();
        if (static_cast<size_t>(rows->recordCount()) > size) std::abort();
    } catch (const pelta::Error& e) {
        if (e.number() != pelta::errc::InvalidData) std::abort();
    }
    if (pelta::fw::courierRefusalText(text).size() > size) std::abort();
    return 0;
}

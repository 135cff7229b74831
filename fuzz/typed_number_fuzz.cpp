// Numbers as a person types them into the attribute grid ("1.234,5", a
// space here and there, forty-one decimals), and numbers written in a
// field's format. A number read back from its own plain text is the same
// number; only pelta::Error may come out.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "framework/attrib_grid.h"
#include "platform/automation/decimal.h"
#include "platform/automation/error.h"
#include "platform/automation/variant.h"
#include "platform/data/recordset.h"  // before the grid, which uses it

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    size_t cut = text.find('\n');
    std::string_view typed = text.substr(0, cut);
    std::string_view format = cut == std::string_view::npos ? "#,##0.00" : text.substr(cut + 1);
    try {
        auto number = pelta::fw::parseTypedNumber(typed);
        if (!number) return 0;
        auto again = pelta::fw::parseTypedNumber(number->toString());
        if (!again || !(*again == *number)) __builtin_trap();
        pelta::fw::formatNumber(pelta::Variant(*number), format);
        pelta::fw::formatNumber(pelta::Variant(std::string(typed)), format);
    } catch (const pelta::Error&) {
    }
    return 0;
}

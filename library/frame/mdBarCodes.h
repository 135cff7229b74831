// The barcodes the items' list keeps for an item in one text, each between
// two U+007F.
#pragma once

#include <string>
#include <string_view>

namespace PeltaNom15 {

// The first of them; empty when the item has none.
inline std::string FirstBarCode(std::string_view BarCodes) {
    const size_t first = BarCodes.find_first_not_of('\x7F');
    if (first == std::string_view::npos) return {};
    return std::string(BarCodes.substr(first, BarCodes.find('\x7F', first) - first));
}

}  // namespace PeltaNom15

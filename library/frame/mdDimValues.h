// Several values of a dimension in one text, as the selector of the values
// gives them and takes them back: keys (or names) joined by "; ".
#pragma once

#include <string>
#include <vector>

namespace PeltaNom15 {

inline constexpr const char* kDimValuesJoin = "; ";

// The parts of `Text`; none for an empty text.
inline std::vector<std::string> SplitDimValues(const std::string& Text) {
    std::vector<std::string> parts;
    if (Text.empty()) return parts;
    for (size_t from = 0;;) {
        const size_t sep = Text.find(kDimValuesJoin, from);
        parts.push_back(
            Text.substr(from, sep == std::string::npos ? std::string::npos : sep - from));
        if (sep == std::string::npos) return parts;
        from = sep + 2;
    }
}

}  // namespace PeltaNom15

#include "library/frame/mdFilter.h"

#include "platform/data/criteria.h"

namespace PeltaNom15 {

std::string FilterEquals(std::string_view Field, std::string_view Text) {
    return pelta::criteriaEquals(Field, Text);
}

std::string FilterLike(std::string_view Field, std::string_view Text, bool Anywhere) {
    return pelta::criteriaLike(Field, Text, Anywhere);
}

size_t CharCount(std::string_view Text) {
    size_t n = 0;
    for (char c : Text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
    return n;
}

}  // namespace PeltaNom15

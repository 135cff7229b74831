// Texts put into filter and find criteria (the grammar is in filter.h). A
// text a person typed always becomes one literal: its quotes are doubled,
// and inside a LIKE pattern its wildcards and brackets stand for themselves,
// so that "M8*40", "50%", "[x]" and "O'Neil" find exactly what they say.
#pragma once

#include <string>
#include <string_view>

namespace pelta {

// Every "'" doubled, so that the text can stand between a literal's quotes.
std::string criteriaQuote(std::string_view text);
// "'text'" with every "'" doubled.
std::string criteriaLiteral(std::string_view text);
// The inside of a LIKE pattern that matches the text itself: "'" doubled,
// and "*", "%" and "[" put in brackets ("[*]", "[%]", "[[]").
std::string likeEscape(std::string_view text);
// "[field] = 'text'".
std::string criteriaEquals(std::string_view field, std::string_view text);
// "[field] LIKE '*text*'" (anywhere) or "[field] LIKE 'text*'".
std::string criteriaLike(std::string_view field, std::string_view text, bool anywhere = true);

}  // namespace pelta

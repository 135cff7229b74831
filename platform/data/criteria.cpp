/*
 * Builds filter criteria fragments from a field name and user text, escaping the text so that it
 * reads as one literal.
 */
#include "platform/data/criteria.h"

namespace pelta {

namespace {

// The field name is bracketed so that names with spaces, or names that are reserved words, stay
// field names.
std::string fieldName(std::string_view field) {
    std::string out;
    out.reserve(field.size() + 2);
    out += '[';
    out += field;
    out += ']';
    return out;
}

}  // namespace

std::string criteriaQuote(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        out += c;
        if (c == '\'') out += '\'';
    }
    return out;
}

std::string criteriaLiteral(std::string_view text) {
    return "'" + criteriaQuote(text) + "'";
}

// Example: "50%" becomes "50[%]" and "O'Neil" becomes "O''Neil".
std::string likeEscape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '\'':
                out += "''";
                break;
            case '*':
            case '%':
            case '[':
                out += '[';
                out += c;
                out += ']';
                break;
            default:
                out += c;
                break;
        }
    }
    return out;
}

std::string criteriaEquals(std::string_view field, std::string_view text) {
    return fieldName(field) + " = " + criteriaLiteral(text);
}

// Field Code and text M8*40 give [Code] LIKE '*M8[*]40*'.
std::string criteriaLike(std::string_view field, std::string_view text, bool anywhere) {
    return fieldName(field) + " LIKE '" + (anywhere ? "*" : "") + likeEscape(text) + "*'";
}

}  // namespace pelta

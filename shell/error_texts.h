// What a person reads of a refused request. The server names its refusals
// in its own words (kept for the log); the page receives a short code and a
// Bulgarian text instead, never the server's words.
#pragma once

#include <string>

namespace pelta::shell {

struct PersonError {
    std::string code;  // for the page: "unknown-tree", "session-ended", "http-404" ...
    std::string text;  // Bulgarian
};

// The code and text of a refusal with `status` that the server named `message`.
PersonError personError(int status, const std::string& message);

// Whether a text is written for a person: it has Cyrillic letters.
bool bulgarianText(const std::string& text);

}  // namespace pelta::shell

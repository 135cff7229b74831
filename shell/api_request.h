// Reading a request of the page's JSON interface: every number, id and
// field is checked, and what does not fit is refused with an ApiError, which
// the interface answers as {"error": {"status", "message"}}.
#pragma once

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/automation/variant.h"

namespace pelta::shell {

struct ApiRequest;

// A refusal of a request, turned into its error response.
struct ApiError : std::runtime_error {
    ApiError(int status, const std::string& message)
        : std::runtime_error(message), status(status) {}
    int status;
    std::string retryAfter = {};  // seconds, for a request to be made again later
};

// A whole decimal number within [lo, hi]; refused as "Bad <what>" or
// "<what> out of range".
int64_t parseInteger(const std::string& text, int64_t lo, int64_t hi, const char* what);

// The body as a JSON object; an empty body is an empty object.
nlohmann::json parseBody(const std::string& body);

// The text field `name`; an absent or null field is empty unless required.
std::string stringField(const nlohmann::json& body, const char* name, bool required);
// The whole-number field `name`, within [lo, hi].
int64_t integerField(const nlohmann::json& body, const char* name, int64_t lo, int64_t hi);
// The field "value", present and plain (neither a list nor an object).
const nlohmann::json& plainValue(const nlohmann::json& body);
// The keys of the rows marked (the field "selected"); none when absent.
std::vector<std::string> selectedKeys(const nlohmann::json& body);
// A value as a control or column of `kind` takes it; one that does not fit
// is refused.
Variant typedValue(const nlohmann::json& value, const std::string& kind);

// The query parameter `name`; empty when absent.
std::string queryValue(const ApiRequest& request, const char* name);

}  // namespace pelta::shell

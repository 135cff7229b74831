/*
 * Turns the raw parts of a request into checked values. Each helper either returns what it read or
 * throws an ApiError, mostly with status 400 and a message naming the field. The body readers work
 * on the object parseBody returns, so parseBody runs first.
 */
#include "shell/api_request.h"

#include "platform/automation/error.h"
#include "shell/api.h"
#include "shell/variant_json.h"

namespace pelta::shell {

using json = nlohmann::json;

int64_t parseInteger(const std::string& text, int64_t lo, int64_t hi, const char* what) {
    // At most 18 digits keep v * 10 + digit inside int64 below, so the sum cannot overflow. A sign
    // or space counts as a non-digit, so negative text is always refused.
    if (text.empty() || text.size() > 18) throw ApiError(400, std::string("Bad ") + what);
    int64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') throw ApiError(400, std::string("Bad ") + what);
        v = v * 10 + (c - '0');
    }
    // For example, parseInteger("250", 0, 100, "count") reads 250 and is refused as "count out of
    // range".
    if (v < lo || v > hi) throw ApiError(400, std::string(what) + " out of range");
    return v;
}

json parseBody(const std::string& body) {
    if (body.empty()) return json::object();
    // Parsing without exceptions yields a discarded value on bad JSON, which becomes a 400 instead
    // of a parse error escaping.
    json j = json::parse(body, nullptr, false);
    if (j.is_discarded()) throw ApiError(400, "The body is not valid JSON");
    if (!j.is_object()) throw ApiError(400, "The body must be a JSON object");
    return j;
}

std::string stringField(const json& body, const char* name, bool required) {
    auto it = body.find(name);
    // A null counts as absent, so {"grid": null} reads as an empty name when the field is
    // optional.
    if (it == body.end() || it->is_null()) {
        if (required) throw ApiError(400, std::string("Missing field \"") + name + "\"");
        return {};
    }
    if (!it->is_string()) throw ApiError(400, std::string("Field \"") + name + "\" must be text");
    return it->get<std::string>();
}

int64_t integerField(const json& body, const char* name, int64_t lo, int64_t hi) {
    auto it = body.find(name);
    if (it == body.end()) throw ApiError(400, std::string("Missing field \"") + name + "\"");
    if (!it->is_number_integer())
        throw ApiError(400, std::string("Field \"") + name + "\" must be a whole number");
    // Unsigned values beyond int64 would wrap: check through the unsigned view first.
    if (it->is_number_unsigned() && it->get<uint64_t>() > static_cast<uint64_t>(hi))
        throw ApiError(400, std::string("Field \"") + name + "\" out of range");
    // Only values within the unsigned bound or negative reach this signed read.
    int64_t v = it->get<int64_t>();
    if (v < lo || v > hi) throw ApiError(400, std::string("Field \"") + name + "\" out of range");
    return v;
}

const json& plainValue(const json& body) {
    auto it = body.find("value");
    if (it == body.end()) throw ApiError(400, "Missing field \"value\"");
    // is_primitive also takes null, so a null value is passed on for the kind to interpret.
    if (!it->is_primitive()) throw ApiError(400, "Field \"value\" must be a plain value");
    return *it;
}

std::vector<std::string> selectedKeys(const json& body) {
    std::vector<std::string> keys;
    auto sel = body.find("selected");
    if (sel == body.end() || sel->is_null()) return keys;
    if (!sel->is_array()) throw ApiError(400, "Field \"selected\" must be a list");
    // The cap bounds the key vector one request can make the code build.
    if (sel->size() > 100000) throw ApiError(400, "Too many selected rows");
    for (const json& k : *sel) {
        if (!k.is_string()) throw ApiError(400, "Selected keys must be text");
        keys.push_back(k.get<std::string>());
    }
    return keys;
}

Variant typedValue(const json& value, const std::string& kind) {
    try {
        // A pelta::Error from the conversion becomes a 400 carrying its description; any other
        // exception passes through unchanged.
        return fromJson(value, kind);
    } catch (const pelta::Error& e) {
        throw ApiError(400, e.description());
    }
}

std::string queryValue(const ApiRequest& r, const char* name) {
    auto it = r.query.find(name);
    return it == r.query.end() ? std::string() : it->second;
}

}  // namespace pelta::shell

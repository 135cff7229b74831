/*
 * Converts between grid bookmarks and the row keys the page sends, turns Variants into text,
 * builds drop-down options from a recordset, and raises the shell's refusal error.
 */
#include "shell/screens/values.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/automation/error.h"
#include "platform/data/recordset.h"

namespace pelta::shell {

std::string rowKey(const Variant& bookmark) {
    if (bookmark.isEmpty() || bookmark.isNull()) return {};
    double d = bookmark.toDouble();
    char buf[40];
    // Whole numbers below 1e15 print without a fraction, so 42.0 gives "42"; other values print
    // with 17 significant digits, for example 2.5 gives "2.5".
    if (std::floor(d) == d && std::fabs(d) < 1e15)
        std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(d));
    else
        std::snprintf(buf, sizeof buf, "%.17g", d);
    return buf;
}

Variant rowBookmark(const std::string& key) {
    // Empty keys and keys longer than 32 characters are not bookmarks.
    if (key.empty() || key.size() > 32) return {};
    char* end = nullptr;
    double d = std::strtod(key.c_str(), &end);
    // The whole text must parse as a finite number: "12x", "inf" and "nan" all give Empty.
    if (end != key.c_str() + key.size() || !std::isfinite(d)) return {};
    return Variant(d);
}

std::string textOf(const Variant& v) {
    if (v.isEmpty() || v.isNull()) return {};
    // A value that cannot convert to text gives empty text instead of an error.
    try {
        return v.toString();
    } catch (const pelta::Error&) {
        return {};
    }
}

std::vector<std::pair<std::string, std::string>> optionsOf(const pelta::Ref<pelta::Recordset>& rows,
                                                           const std::string& keyField,
                                                           const std::vector<std::string>& shown) {
    std::vector<std::pair<std::string, std::string>> out;
    if (!rows) return out;
    // The rows are walked in a clone, so the cursor of the recordset passed in is left where it
    // is.
    auto c = rows->clone();
    if (c->recordCount() == 0) return out;
    for (c->moveFirst(); !c->eof(); c->moveNext()) {
        std::string key = textOf(c->value(keyField));
        std::string shownText;
        // At most the first two shown fields are used, and empty parts are skipped. For example,
        // parts "USD" and "" give "USD", and with both empty the key itself is shown.
        for (size_t i = 0; i < shown.size() && i < 2; ++i) {
            std::string part = textOf(c->value(shown[i]));
            if (part.empty()) continue;
            shownText += (shownText.empty() ? "" : " – ") + part;
        }
        out.emplace_back(key, shownText.empty() ? key : shownText);
    }
    return out;
}

void refuse(const std::string& what) {
    // Every refusal raises the same InvalidProcedureCall error with source "pelta.shell"; only the
    // text differs.
    pelta::raise(pelta::errc::InvalidProcedureCall, what, "pelta.shell");
}

}  // namespace pelta::shell

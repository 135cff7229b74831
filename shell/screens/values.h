// Values as the framework's screens hand them to the page: a row's key, the
// text of a value, the rows a drop-down offers.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/automation/object.h"
#include "platform/automation/variant.h"

namespace pelta {
class Recordset;
}

namespace pelta::shell {

// The key of a grid row as the page sends it back: the row's bookmark.
std::string rowKey(const Variant& bookmark);
// The bookmark of a row key; Empty when the text is not one.
Variant rowBookmark(const std::string& key);

// A value as text; empty for Empty, Null and what has no text.
std::string textOf(const Variant& value);

// The rows of a drop-down as key and shown text ("USD – Щатски долар"): the
// key field and up to two shown fields of each row.
std::vector<std::pair<std::string, std::string>> optionsOf(const pelta::Ref<pelta::Recordset>& rows,
                                                           const std::string& keyField,
                                                           const std::vector<std::string>& shown);

// Refuses what the page asked of a screen (error 5, source "pelta.shell").
[[noreturn]] void refuse(const std::string& what);

}  // namespace pelta::shell

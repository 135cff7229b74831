// Conditions of recordset filters built from text a user typed: every text
// is one quoted literal, and in LIKE patterns its wildcards stand for
// themselves (platform/data/criteria.h quotes and escapes).
#pragma once

#include <string>
#include <string_view>

#include "platform/automation/object.h"

namespace pelta {
class Recordset;
}

namespace PeltaNom15 {

// "[Field] = 'text'".
std::string FilterEquals(std::string_view Field, std::string_view Text);
// "[Field] LIKE '*text*'" (Anywhere) or "[Field] LIKE 'text*'".
std::string FilterLike(std::string_view Field, std::string_view Text, bool Anywhere = true);
// The rows of `Rows` that meet `Criteria`, copied into a recordset of their
// own (a clone of a filtered view would see every row again).
pelta::Ref<pelta::Recordset> RowsWhere(const pelta::Ref<pelta::Recordset>& Rows,
                                       std::string_view Criteria);
// Characters (not bytes) of a UTF-8 text.
size_t CharCount(std::string_view Text);

}  // namespace PeltaNom15

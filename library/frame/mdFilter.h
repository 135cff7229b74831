// Conditions of recordset filters built from text a user typed: every text
// is one quoted literal, and in LIKE patterns its wildcards stand for
// themselves (platform/data/criteria.h quotes and escapes).
#pragma once

#include <string>
#include <string_view>

#include "platform/automation/object.h"
#include "platform/automation/variant.h"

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
// Whether a row of `Rows` other than the one at `Self` (a bookmark; Empty:
// none), and not deleted, meets `Criteria`: a duplicate is never the row
// itself.
bool OtherRowMeets(const pelta::Ref<pelta::Recordset>& Rows, const std::string& Criteria,
                   const pelta::Variant& Self);
// "[Field] = 'text'" for a cell's value: text quoted (its quotes doubled),
// a blank value NULL.
std::string CellEquals(std::string_view Field, const pelta::Variant& Value);
// Characters (not bytes) of a UTF-8 text.
size_t CharCount(std::string_view Text);

}  // namespace PeltaNom15

// The further fields of an item edited in the item editor's attribute grid,
// declared once with their groups, editors and help texts.
#pragma once

#include <vector>

#include "library/frame/Declarations.h"

namespace PeltaNom15 {

// "1|Основни|2|Мерки|...": the groups of the attribute grid in their order.
extern const char* const kItemAttribGroups;

using ItemAttribute = AttributeDef;

const std::vector<ItemAttribute>& ItemAttributes();

}  // namespace PeltaNom15

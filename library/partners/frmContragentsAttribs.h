// The further fields of a partner edited in the partner editor's attribute
// grid, declared once with their groups, editors and help texts.
#pragma once

#include <vector>

#include "library/frame/Declarations.h"

namespace PeltaNom15 {

// "1|Основни|2|Адрес на доставка|...": the groups of the attribute grid.
extern const char* const kCgAttribGroups;

using CgAttribute = AttributeDef;

const std::vector<CgAttribute>& ContragentAttributes();

}  // namespace PeltaNom15

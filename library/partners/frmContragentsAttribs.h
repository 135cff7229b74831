// The further fields of a partner edited in the partner editor's attribute
// grid, declared once with their groups, editors and help texts.
#pragma once

#include <vector>

#include "library/contracts/Extenders.h"

namespace PeltaNom15 {

// "1|Основни|2|Адрес на доставка|...": the groups of the attribute grid.
extern const char* const kCgAttribGroups;

struct CgAttribute {
    AttribDecl Decl;
    const char* Reference;  // the reference list a list offers, may be empty
};

const std::vector<CgAttribute>& ContragentAttributes();

}  // namespace PeltaNom15

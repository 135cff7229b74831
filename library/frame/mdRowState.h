// The state of a row of a detail form's grid, as its "Икона" column shows
// it: added or changed since the record was read, not yet saved.
#pragma once

#include <string>

#include "library/contracts/Extenders.h"

namespace PeltaNom15 {

// "new" for a row added, "changed" for a row whose changes are stored in
// the grid's rows (the person left it), "" for the others.
std::string RowStateIcon(IGridExtender& Grid, const pelta::Variant& Bookmark);

}  // namespace PeltaNom15

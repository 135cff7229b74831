// What the screens of reserved quantities share: their columns, the stores
// offered in a row's store cell, the default store of the site, and the
// item and partner chosen for a row's cell in the lists of those
// nomenclatures.
#pragma once

#include <string>
#include <vector>

#include "library/contracts/Controls.h"
#include "library/contracts/Extenders.h"
#include "library/contracts/Public.h"

namespace PeltaNom15 {

inline constexpr const char* kReservedRows = "ItemsReserved";
inline constexpr const char* kReservedQuantityFormat = "#,##0.0#######";

// A key that names nothing: empty, Null or the null GUID.
bool NoKey(const pelta::Variant& Key);

// The columns of a reservation row. `ItemEditable`: the item is chosen in
// the row (the list, a document's form); the item's own form leaves it out.
std::vector<ColumnDecl> ReservedColumns(bool ItemEditable);

// The stores ("Store": ID and FullName) offered in the rows' store cells.
void BindStoreColumn(IGridExtender& Grid, const RecordsetRef& Stores);

// The site's default store ("DefCgStore_ID"); empty when none is set.
std::string DefaultStore(IBllConnection* Connection);

// The item ("ItemName") or partner ("CgName") cell of the grid's current
// row chosen in that nomenclature's list, kept in `Selector` while the
// screen lives; the row takes the key and what it shows of the record.
// True when the column is one of them.
bool PickReservedCell(pelta::Object* Owner, IClientSite* Site, IFormExtender& Form,
                      IGridExtender& Grid, const std::string& Column,
                      pelta::ObjectRef& ItemsSelector, pelta::ObjectRef& PartnersSelector);

}  // namespace PeltaNom15

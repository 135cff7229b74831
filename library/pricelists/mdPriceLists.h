// Helpers the price list screens share.
#pragma once

#include <optional>
#include <string>

#include "library/contracts/Extenders.h"
#include "platform/automation/decimal.h"
#include "platform/automation/variant.h"

namespace PeltaNom15 {

// The forming kinds: 1 "Последна доставна цена", 2 "Среднопретеглена цена",
// 3 "Основна ценова листа" (ID, Name).
RecordsetRef FormKinds();
// Empty, Null or text of spaces.
bool IsBlank(const pelta::Variant& Value);
// A number of a row, nothing when blank or not a number.
std::optional<pelta::Decimal> OptDecimal(const pelta::Variant& Value);
// Whether the recordset holds rows added, changed or deleted and not saved.
bool HasPending(const RecordsetRef& Rows);
// LU and LD on the added and changed rows.
void StampPending(const RecordsetRef& Rows, const pelta::Variant& User, const pelta::Variant& Now);
// The code of a measure among `Measures` (ID, Code); the key when not there.
std::string MeasureCode(const RecordsetRef& Measures, const std::string& ID);

}  // namespace PeltaNom15

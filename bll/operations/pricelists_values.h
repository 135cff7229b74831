// Values of price lists as both engines keep them: prices of 8 decimals,
// rates of 6, keys, and texts that may be Null; for the operations of the
// price lists and their generation.
#pragma once

#include <optional>
#include <string>

#include "bll/store/database.h"
#include "platform/automation/decimal.h"

namespace pelta::bll::pricelists {

inline const ColumnType& priceType() {
    static const ColumnType t = ColumnType::parse("DECIMAL(18,8)").value();
    return t;
}
inline const ColumnType& rateType() {
    static const ColumnType t = ColumnType::parse("DECIMAL(18,6)").value();
    return t;
}
inline const ColumnType& guidType() {
    static const ColumnType t = ColumnType::parse("GUID").value();
    return t;
}

inline std::optional<Decimal> decimalAt(Statement& st, int column) {
    if (st.isNull(column)) return std::nullopt;
    return st.value(column, priceType()).toDecimal();
}

inline std::optional<Decimal> rateAt(Statement& st, int column) {
    if (st.isNull(column)) return std::nullopt;
    return st.value(column, rateType()).toDecimal();
}

inline std::string textAt(Statement& st, int column) {
    return st.isNull(column) ? std::string() : std::string(st.text(column));
}

// An empty text as Null.
inline Variant nullable(const std::string& s) {
    return s.empty() ? Variant::null() : Variant(s);
}

}  // namespace pelta::bll::pricelists

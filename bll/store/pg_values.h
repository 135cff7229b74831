// A value as the server engine keeps it in a column of a declared type: the
// one conversion both its bound parameters and its bulk copy use, so that a
// row copied in holds what a row written by an operation would.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "bll/store/database.h"

namespace pelta::bll::pg {

struct Stored {
    std::string text;    // as the server reads it, or the raw bytes
    uint32_t type = 0;   // the server's type of the parameter (0: left to the server)
    bool bytes = false;  // `text` holds raw bytes of a BYTEA
};

// The value `v` for a column of type `as`: decimals as integers scaled by
// 10^scale, booleans 0/1, dates as OLE Automation numbers (whole days for
// DATE), keys and texts as text. Nullopt for Empty and Null.
std::optional<Stored> stored(const Variant& v, const ColumnType& as);

}  // namespace pelta::bll::pg

// What the .xls reader's process hands back: a sheet as bytes, and the
// reading of those bytes (checked like any outside input).
#pragma once

#include <string>

#include "framework/workbook/workbook.h"

namespace pelta::workbook {

Bytes encodeSheet(const Sheet& sheet);
// Raises InvalidData for anything malformed.
Sheet decodeSheet(std::span<const uint8_t> bytes);

// The first sheet of the .xls file at `path`, through FreeXL: only in the
// reader's own process.
Sheet readXlsFile(const std::string& path);

}  // namespace pelta::workbook

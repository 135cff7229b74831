// Codes drawn as barcodes through the barcode engine and written as SVG and
// as a Windows metafile: the first byte picks the symbology and the options,
// the rest is the code as typed. A code is drawn or refused with a reason.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/graphics/barcode.h"
#include "platform/graphics/metafile.h"
#include "platform/graphics/svg.h"

using namespace pelta::graphics;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > 256) return 0;
    BarcodeOptions o;
    o.symbology = static_cast<Symbology>(data[0] % 6);
    o.humanReadable = (data[0] & 0x08) != 0;
    o.extendedGuards = (data[0] & 0x10) != 0;
    o.barHeight = (data[0] & 0x20) ? 5 : 50;
    std::string_view code(reinterpret_cast<const char*>(data) + 1, size - 1);
    Barcode b = drawBarcode(code, o);
    if (!b.ok()) {
        if (b.problem == BarcodeProblem::CheckDigit &&
            (b.expectedCheckDigit < '0' || b.expectedCheckDigit > '9'))
            __builtin_trap();
        return 0;
    }
    if (b.modules <= 0) __builtin_trap();
    if (toSvg(b.drawing).empty()) __builtin_trap();
    MetafileOptions m;
    m.unitsPerUnit = (data[0] & 0x40) ? 2000 : 20;  // past the format's coordinates
    if (toWindowsMetafile(b.drawing, m).size() < 22) __builtin_trap();
    return 0;
}

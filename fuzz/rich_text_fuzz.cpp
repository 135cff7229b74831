// Notes written by other programs: any bytes handed to the RTF reader give
// some text, never a crash, and never more bytes than a character of text
// can take for each byte read.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/data/rich_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view in(reinterpret_cast<const char*>(data), size);
    const std::string plain = pelta::richTextToPlain(in);
    // A byte gives at most one character (four bytes of UTF-8); "\par" and
    // "\line" give two bytes for four or more.
    if (plain.size() > 4 * size) std::abort();
    const std::string rtf = "{\\rtf1 " + std::string(in) + "}";
    if (pelta::richTextToPlain(rtf).size() > 4 * rtf.size()) std::abort();
    return 0;
}

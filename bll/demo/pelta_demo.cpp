// pelta-demo: creates a demo database file.
//   pelta-demo FILE [--banks N] [--days N] [--currencies N] [--partners N] [--items N]
//              [--generated-prices 0|1] [--price-lists 0|1] [--price-list-items N]
//              [--media-dimension 0|1]
//              [--seed N]
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include "bll/demo/demo.h"
#include "platform/automation/error.h"

namespace {

// Prints the syntax to stderr and answers exit code 2, which every argument error returns.
int usage() {
    std::cerr << "usage: pelta-demo FILE [--banks N] [--days N] [--currencies N] [--partners N] "
                 "[--items N] [--generated-prices 0|1] [--price-lists 0|1] [--price-list-items N] "
                 "[--media-dimension 0|1] "
                 "[--seed N]\n";
    return 2;
}

// Accepts only base-10 text that is fully consumed and not negative. Empty text fails because end
// stays at text, and an overflowing value comes back clamped, then fails the upper bound checked
// in main.
bool number(const char* text, long long& out) {
    char* end = nullptr;
    out = std::strtoll(text, &end, 10);
    return end && *end == '\0' && end != text && out >= 0;
}

}  // namespace

int main(int argc, char** argv) {
    // The file comes first and must not look like an option.
    if (argc < 2 || argv[1][0] == '-') return usage();
    pelta::bll::DemoOptions o;
    // Arguments come in option-value pairs, so an option without a value fails.
    for (int i = 2; i < argc; i += 2) {
        long long v = 0;
        // Every value is checked against 0 to 100000000 before the option is matched, and some
        // options narrow that range further.
        if (i + 1 >= argc || !number(argv[i + 1], v) || v > 100000000) return usage();
        // A value beyond an option's own bound falls through to the final else. For example,
        // --items 2000000 or --price-lists 2 prints usage instead of being clamped.
        if (std::strcmp(argv[i], "--banks") == 0)
            o.banks = static_cast<int>(v);
        else if (std::strcmp(argv[i], "--days") == 0)
            o.rateDays = static_cast<int>(v);
        else if (std::strcmp(argv[i], "--currencies") == 0)
            o.currenciesPerRate = static_cast<int>(v);
        else if (std::strcmp(argv[i], "--partners") == 0)
            o.partners = static_cast<int>(v);
        else if (std::strcmp(argv[i], "--items") == 0 && v <= 1000000)
            o.items = static_cast<int>(v);
        else if (std::strcmp(argv[i], "--generated-prices") == 0 && v <= 1)
            o.generatedPrices = v == 1;
        else if (std::strcmp(argv[i], "--price-lists") == 0 && v <= 1)
            o.priceLists = v == 1;
        else if (std::strcmp(argv[i], "--price-list-items") == 0 && v <= 1000000)
            o.priceListItems = static_cast<int>(v);
        else if (std::strcmp(argv[i], "--media-dimension") == 0 && v <= 1)
            o.mediaDimension = v == 1;
        else if (std::strcmp(argv[i], "--seed") == 0)
            o.seed = static_cast<uint64_t>(v);
        else
            return usage();
    }
    // An Error raised while creating the database is reported with its description and exit code
    // 1. Other exceptions are not caught here.
    try {
        pelta::bll::createDemoDatabase(argv[1], o);
    } catch (const pelta::Error& e) {
        std::cerr << "pelta-demo: " << e.description() << '\n';
        return 1;
    }
    return 0;
}

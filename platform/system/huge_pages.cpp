/*
 * Restarts the running program through /proc/self/exe with glibc.malloc.hugetlb=1 added to
 * GLIBC_TUNABLES, setting a marker variable so that the restarted process does not try again.
 */
#include "platform/system/huge_pages.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace pelta {

void startWithHugePages(char** argv) {
    constexpr char kSetting[] = "glibc.malloc.hugetlb";
    constexpr char kStartedAgain[] = "PELTA_STARTED_WITH_HUGE_PAGES";
    const char* given = std::getenv("GLIBC_TUNABLES");
    if ((given && std::strstr(given, kSetting)) || std::getenv(kStartedAgain) || !argv) return;
    const std::string value =
        (given && *given ? std::string(given) + ":" : std::string()) + kSetting + "=1";
    if (::setenv("GLIBC_TUNABLES", value.c_str(), 1) != 0 || ::setenv(kStartedAgain, "1", 1) != 0)
        return;
    ::execv("/proc/self/exe", argv);
    // Not started again: go on as it is.
    ::unsetenv(kStartedAgain);
    // execv returned, so the earlier GLIBC_TUNABLES is put back, or removed when there was none.
    if (given)
        ::setenv("GLIBC_TUNABLES", given, 1);
    else
        ::unsetenv("GLIBC_TUNABLES");
}

}  // namespace pelta

/*
 * Gathers facts about the computer and this process from os-release, uname, /proc, the DMI files
 * and getrusage, with each file path placed under the given root. Each reader gives an empty
 * string for a missing file or key, which atof turns into 0 for the numeric fields.
 */
#include "platform/system/system_facts.h"

#include <sys/resource.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

namespace pelta {

namespace {

std::string readFirstLine(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    // getline has already dropped the newline; this strips a trailing carriage return and trailing
    // spaces.
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' '))
        line.pop_back();
    return line;
}

std::string collapseSpaces(const std::string& s) {
    std::string r;
    for (char c : s) {
        if (c == '\t') c = ' ';
        if (c == ' ' && (r.empty() || r.back() == ' ')) continue;
        r += c;
    }
    while (!r.empty() && r.back() == ' ')
        r.pop_back();
    return r;
}

// The value of "key: value" in a /proc file.
std::string procValue(const std::string& path, const std::string& key) {
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        // The key is matched as a line prefix and the first match wins: "MemTotal:   16384 kB"
        // yields "16384 kB", which atof reads as 16384.
        if (line.compare(0, key.size(), key) == 0) {
            auto colon = line.find(':');
            if (colon != std::string::npos) return collapseSpaces(line.substr(colon + 1));
        }
    }
    return {};
}

std::string prettyName(const std::string& path) {
    std::ifstream in(path);
    std::string line, name;
    constexpr std::string_view kKey = "PRETTY_NAME=";
    while (std::getline(in, line)) {
        // The loop goes on after a match, so the last PRETTY_NAME wins; a value opening with a
        // quote loses its first and last characters.
        if (line.compare(0, kKey.size(), kKey) == 0) {
            name = line.substr(kKey.size());
            if (name.size() >= 2 && name.front() == '"') name = name.substr(1, name.size() - 2);
        }
    }
    return name;
}

}  // namespace

SystemFacts readSystemFacts(const std::string& root) {
    SystemFacts f;
    f.os = prettyName(root + "/etc/os-release");
    utsname u{};
    if (uname(&u) == 0) {
        if (f.os.empty()) f.os = u.sysname;
        f.os += std::string(" ") + u.release;
    }
    f.processor = procValue(root + "/proc/cpuinfo", "model name");
    f.memoryKb = std::atof(procValue(root + "/proc/meminfo", "MemTotal").c_str());
    f.machine = collapseSpaces(readFirstLine(root + "/sys/class/dmi/id/sys_vendor") + " " +
                               readFirstLine(root + "/sys/class/dmi/id/product_name"));
    f.residentKb = std::atof(procValue(root + "/proc/self/status", "VmRSS").c_str());
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    // Microseconds are scaled to seconds: 2 s and 500000 us give 2.5.
    f.userSeconds = ru.ru_utime.tv_sec + ru.ru_utime.tv_usec / 1e6;
    f.kernelSeconds = ru.ru_stime.tv_sec + ru.ru_stime.tv_usec / 1e6;
    return f;
}

std::string hostName() {
    char buf[256] = {};
    // One byte is held back, so the zeroed buffer still ends in a terminator when a long name is
    // cut short.
    if (gethostname(buf, sizeof buf - 1) != 0) return "localhost";
    return buf;
}

std::string remoteSessionId() {
    const char* ssh = std::getenv("SSH_CONNECTION");
    if (!ssh || !*ssh) ssh = std::getenv("SSH_CLIENT");
    if (!ssh || !*ssh) return {};
    const char* id = std::getenv("XDG_SESSION_ID");
    if (id && *id) return id;
    return std::to_string(static_cast<long>(getsid(0)));
}

}  // namespace pelta

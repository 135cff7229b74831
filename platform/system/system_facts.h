// What the operating system tells about the computer and this process: the
// facts the error log's header and error locations give. A fact that cannot
// be read is empty, or 0.
#pragma once

#include <string>

namespace pelta {

struct SystemFacts {
    // PRETTY_NAME of /etc/os-release (else the kernel's name), a space and the
    // kernel's release, as uname gives them.
    std::string os;
    // "model name" of /proc/cpuinfo, runs of spaces and tabs made one space.
    std::string processor;
    // MemTotal of /proc/meminfo, in kilobytes.
    double memoryKb = 0;
    // Maker and product name of /sys/class/dmi/id, joined by a space.
    std::string machine;
    // VmRSS of /proc/self/status, in kilobytes.
    double residentKb = 0;
    // Processor time of this process so far (getrusage), in seconds.
    double userSeconds = 0;
    double kernelSeconds = 0;
};

// Reads the facts now. The files are read under `root` ("" is the real
// root), so that a test can give files of its own.
SystemFacts readSystemFacts(const std::string& root = {});

// The computer's host name, at most 255 characters ("localhost" when there
// is none).
std::string hostName();
// The login session number when the process runs in an SSH login
// (SSH_CONNECTION or SSH_CLIENT set): XDG_SESSION_ID, else the process's
// session id. Empty in a local session.
std::string remoteSessionId();

}  // namespace pelta

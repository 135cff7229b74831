// A pseudo-terminal pair standing in for a serial device: `device` is the
// end the program opens, the test reads `master`. The test keeps the device
// open too, so that what was written is not lost when the program closes it.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

namespace pelta_test {

struct PtyPair {
    int master = -1, held = -1;
    std::string device;
    PtyPair() {
        master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return;
        device = ::ptsname(master);
        held = ::open(device.c_str(), O_RDWR | O_NOCTTY);
    }
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;
    ~PtyPair() {
        if (held >= 0) ::close(held);
        if (master >= 0) ::close(master);
    }
    // Everything that arrives until nothing more comes for a while.
    std::string read() const {
        std::string got;
        char buffer[256];
        pollfd p{master, POLLIN, 0};
        while (::poll(&p, 1, 300) > 0) {
            ssize_t n = ::read(master, buffer, sizeof buffer);
            if (n <= 0) break;
            got.append(buffer, static_cast<size_t>(n));
        }
        return got;
    }
};

}  // namespace pelta_test

/*
 * Names, lists and writes to serial ports. writeSerial takes the device serialDevice gives for the
 * port, sets it raw at the chosen speed and parity, writes every byte and waits for them to drain.
 * serialPorts globs the usual device names and keeps the terminals, then appends extra paths that
 * exist; encodeText converts UTF-8 with ICU before sending.
 */
#include "platform/system/serial_port.h"

#include <fcntl.h>
#include <glob.h>
#include <termios.h>
#include <unicode/ucnv.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "platform/automation/ascii.h"
#include "platform/automation/error.h"

namespace pelta {

namespace {

constexpr int32_t kPathFileAccessError = 75;
constexpr const char* kSource = "SerialPort";

// It reads errno, so it has to be called straight after the failing call, before anything else can
// change errno.
[[noreturn]] void fail(const std::string& what, const std::string& device) {
    raise(kPathFileAccessError, what + " " + device + ": " + std::strerror(errno), kSource);
}

// Maps bits per second to the termios constant; a speed not listed, such as 300, is set as B9600.
speed_t speedOf(int speed) {
    switch (speed) {
        case 1200:
            return B1200;
        case 2400:
            return B2400;
        case 4800:
            return B4800;
        case 19200:
            return B19200;
        case 38400:
            return B38400;
        case 57600:
            return B57600;
        case 115200:
            return B115200;
        default:
            return B9600;
    }
}

bool isTerminal(const std::string& device) {
    // O_NONBLOCK keeps the open from waiting on the line; a successful tcgetattr is what marks the
    // node as a terminal.
    int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return false;
    termios t{};
    bool ok = ::tcgetattr(fd, &t) == 0;
    ::close(fd);
    return ok;
}

}  // namespace

std::string serialDevice(std::string_view port) {
    std::string upper = lowerAscii(port);
    if (upper.size() > 3 && upper.compare(0, 3, "com") == 0 &&
        std::all_of(upper.begin() + 3, upper.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        // Only an all-digit tail gets here: "com3" gives 3 and /dev/ttyS2, while "com0" falls
        // through and is used as given.
        int n = std::stoi(upper.substr(3));
        if (n >= 1) return "/dev/ttyS" + std::to_string(n - 1);
    }
    return std::string(port);
}

std::vector<std::string> serialPorts(std::string_view extra) {
    std::vector<std::string> ports;
    for (const char* pattern : {"/dev/ttyS*", "/dev/ttyUSB*", "/dev/ttyACM*"}) {
        glob_t found{};
        if (::glob(pattern, 0, nullptr, &found) == 0)
            for (size_t i = 0; i < found.gl_pathc; ++i)
                if (isTerminal(found.gl_pathv[i])) ports.emplace_back(found.gl_pathv[i]);
        ::globfree(&found);
    }
    // Only the globbed devices are sorted; extra paths follow in their given order and are skipped
    // when already listed.
    std::sort(ports.begin(), ports.end());
    std::string rest(extra);
    // The <= lets the piece after the last ':' be read; empty pieces are skipped, so
    // "/dev/a::/dev/b" yields "/dev/a" and "/dev/b".
    for (size_t at = 0; at <= rest.size();) {
        size_t end = rest.find(':', at);
        if (end == std::string::npos) end = rest.size();
        std::string device = rest.substr(at, end - at);
        if (!device.empty() && ::access(device.c_str(), F_OK) == 0 &&
            std::find(ports.begin(), ports.end(), device) == ports.end())
            ports.push_back(device);
        at = end + 1;
    }
    return ports;
}

std::string encodeText(std::string_view utf8, const std::string& encoding) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UConverter, void (*)(UConverter*)> to(ucnv_open(encoding.c_str(), &status),
                                                          ucnv_close);
    if (U_FAILURE(status))
        raise(errc::InvalidProcedureCall, "Unknown encoding " + encoding, kSource);
    std::unique_ptr<UConverter, void (*)(UConverter*)> from(ucnv_open("UTF-8", &status),
                                                            ucnv_close);
    // The buffer holds four bytes per input byte plus sixteen; on success it is cut to where the
    // converter stopped writing.
    std::string out(utf8.size() * 4 + 16, '\0');
    char* target = out.data();
    const char* source = utf8.data();
    // The two true flags reset both converters and flush the whole input in this one call.
    ucnv_convertEx(to.get(), from.get(), &target, out.data() + out.size(), &source,
                   utf8.data() + utf8.size(), nullptr, nullptr, nullptr, nullptr, true, true,
                   &status);
    if (U_FAILURE(status))
        raise(errc::InvalidData, "Text cannot be encoded in " + encoding, kSource);
    out.resize(static_cast<size_t>(target - out.data()));
    return out;
}

void writeSerial(const SerialSettings& settings, std::string_view bytes) {
    const std::string device = serialDevice(settings.port);
    int fd = ::open(device.c_str(), O_WRONLY | O_NOCTTY);
    if (fd < 0) fail("Cannot open the port", device);
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    termios t{};
    if (::tcgetattr(fd, &t) != 0) fail("Not a serial port:", device);
    ::cfmakeraw(&t);
    ::cfsetispeed(&t, speedOf(settings.speed));
    ::cfsetospeed(&t, speedOf(settings.speed));
    // Clears stop-bit, size and parity bits, leaving 8 data bits, one stop bit and the requested
    // parity; any other parity letter means none.
    t.c_cflag &= ~static_cast<tcflag_t>(CSTOPB | CSIZE | PARENB | PARODD);
    t.c_cflag |= CS8 | CLOCAL | CREAD;
    if (settings.parity == 'E' || settings.parity == 'e') t.c_cflag |= PARENB;
    if (settings.parity == 'O' || settings.parity == 'o') t.c_cflag |= PARENB | PARODD;
    // A device without parity (a pseudo-terminal) refuses it: sent without.
    if (::tcsetattr(fd, TCSANOW, &t) != 0) {
        t.c_cflag &= ~static_cast<tcflag_t>(PARENB | PARODD);
        // Only EINVAL leads to a second try without parity; any other error, or a failed second
        // try, raises.
        if (errno != EINVAL || ::tcsetattr(fd, TCSANOW, &t) != 0)
            fail("Cannot set the port", device);
    }
    size_t sent = 0;
    // write may send fewer bytes than asked, so the loop goes on from the offset reached; an
    // interrupted call is retried.
    while (sent < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + sent, bytes.size() - sent);
        if (n < 0) {
            if (errno == EINTR) continue;
            fail("Cannot write to the port", device);
        }
        sent += static_cast<size_t>(n);
    }
    ::tcdrain(fd);
}

}  // namespace pelta

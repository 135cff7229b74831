// A serial port written to through termios: the port named as a device
// (/dev/ttyS0, /dev/ttyUSB0) or as the other system names it ("COM1" is
// /dev/ttyS0, "COM2" /dev/ttyS1 ...), its speed and parity, and text
// converted to the encoding the device expects.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pelta {

struct SerialSettings {
    std::string port = "COM1";
    int speed = 9600;   // bits a second: 1200 to 115200
    char parity = 'N';  // 'N' none, 'E' even, 'O' odd
};

// The device of a port: "COMn" (any case) is /dev/ttyS(n-1); anything else as given.
std::string serialDevice(std::string_view port);
// The serial devices this computer has (/dev/ttyS*, /dev/ttyUSB*,
// /dev/ttyACM* that answer as terminals), sorted, and those of `extra`
// (a list separated by ':') that exist.
std::vector<std::string> serialPorts(std::string_view extra = {});
// UTF-8 text in `encoding` ("windows-1251", "UTF-8", ...); a character the
// encoding lacks becomes its substitute. Raises for an unknown encoding.
std::string encodeText(std::string_view utf8, const std::string& encoding);
// Opens the port with its settings (8 data bits, 1 stop bit, raw), writes
// every byte and waits until they were sent. Raises (number 75, path/file
// access error) when the port cannot be opened, set or written.
void writeSerial(const SerialSettings& settings, std::string_view bytes);

}  // namespace pelta

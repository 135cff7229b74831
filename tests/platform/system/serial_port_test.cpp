// The serial port as a label printer's program uses it: a pseudo-terminal
// pair stands for the cable, the program writes to one end and the test
// reads the bytes at the other.
#include "platform/system/serial_port.h"

#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <string>

#include "platform/automation/error.h"
#include "tests/pty_pair.h"

namespace {

using pelta_test::PtyPair;

TEST(SerialPort, PortNamesOfTheOtherSystemMapToTheDevices) {
    EXPECT_EQ(pelta::serialDevice("COM1"), "/dev/ttyS0");
    EXPECT_EQ(pelta::serialDevice("com3"), "/dev/ttyS2");
    EXPECT_EQ(pelta::serialDevice("/dev/ttyUSB0"), "/dev/ttyUSB0");
    EXPECT_EQ(pelta::serialDevice("COM"), "COM");
    EXPECT_EQ(pelta::serialDevice("COM0"), "COM0");
}

TEST(SerialPort, TextIsSentInTheEncodingThePrinterExpects) {
    PtyPair pty;
    ASSERT_FALSE(pty.device.empty());
    pelta::SerialSettings settings;
    settings.port = pty.device;
    settings.speed = 19200;
    settings.parity = 'E';
    // "Лампа\n" in Windows-1251: Л CB, а E0, м EC, п EF, а E0; the line feed
    // goes as it is (no carriage return is added).
    pelta::writeSerial(settings, pelta::encodeText("Лампа\n", "windows-1251"));
    EXPECT_EQ(pty.read(), "\xCB\xE0\xEC\xEF\xE0\n");
    termios t{};
    ASSERT_EQ(::tcgetattr(pty.held, &t), 0);
    EXPECT_EQ(::cfgetospeed(&t), static_cast<speed_t>(B19200));
    EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    // Parity asked of a device that has none (a pseudo-terminal): sent without.
    // UTF-8 as it is; a character the encoding lacks becomes its substitute.
    pelta::writeSerial(settings, pelta::encodeText("Ж€", "UTF-8"));
    EXPECT_EQ(pty.read(), "\xD0\x96\xE2\x82\xAC");
    EXPECT_EQ(pelta::encodeText("a\xE2\x98\x83"
                                "b",
                                "windows-1251"),
              "a\x1A"
              "b");
    EXPECT_THROW(pelta::encodeText("a", "no-such-encoding"), pelta::Error);
}

TEST(SerialPort, APortThatCannotBeOpenedIsAnErrorAndTheMachinesPortsAreListed) {
    pelta::SerialSettings settings;
    settings.port = "/dev/pelta-no-such-port";
    try {
        pelta::writeSerial(settings, "x");
        FAIL() << "written to a port that is not there";
    } catch (const pelta::Error& e) {
        EXPECT_EQ(e.number(), 75);
    }
    PtyPair pty;
    // A pseudo-terminal offered as an extra port is listed; a missing one is not.
    auto ports = pelta::serialPorts(pty.device + ":/dev/pelta-no-such-port");
    EXPECT_EQ(ports.back(), pty.device);
    for (const auto& p : ports)
        EXPECT_NE(p, "/dev/pelta-no-such-port");
}

}  // namespace

#pragma once
// Shared by the serial line tests: the settings a line is opened with, and a way to leave a
// device in the worst state an earlier user could have left it.

#include "transport/serial_line.h"

#include <fcntl.h>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace tembrel::test {

struct LineSettings {
    int baudRate = 9600;
    int parityIndex = 0;
    int rtsMode = 0;
    int stopBitsIndex = 0;
    int dataBits = 8;
};

inline bool OpenLine(CSerialLine& line, const std::string& device, const LineSettings& s = {})
{
    return line.Open(device, s.baudRate, s.parityIndex, s.rtsMode, s.stopBitsIndex, s.dataBits);
}

// Leaves `device` as a cooked terminal with an odd frame, as an earlier user might have:
// line editing, echo, signals, CR/LF translation, XON/XOFF, 5 bits with mark parity,
// 2 stop bits and hardware flow control. The settings stay with the terminal.
inline bool MakeCooked(const std::string& device)
{
    const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    termios settings{};
    bool done = ::tcgetattr(fd, &settings) == 0;
    settings.c_iflag |= ICRNL | INLCR | IXON | IXOFF | ISTRIP | BRKINT;
    settings.c_oflag |= OPOST | ONLCR;
    settings.c_lflag |= ICANON | ECHO | ECHOE | ISIG | IEXTEN;
    settings.c_cflag &= ~CSIZE;
    settings.c_cflag |= CS5 | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS;
    done = done && ::tcsetattr(fd, TCSANOW, &settings) == 0;
    ::close(fd);
    return done;
}

} // namespace tembrel::test

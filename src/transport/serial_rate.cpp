#include "transport/serial_rate.h"

#include <asm/termbits.h>
#include <cerrno>
#include <cstdlib>
#include <limits>
#include <sys/ioctl.h>

namespace tembrel {
namespace {

struct StandardRate {
    unsigned rate;
    tcflag_t code;
};

// The rates a B* code stands for. Any other rate goes as BOTHER with the number itself.
constexpr StandardRate StandardRates[] = {
    {50, B50},           {75, B75},           {110, B110},         {134, B134},
    {150, B150},         {200, B200},         {300, B300},         {600, B600},
    {1200, B1200},       {1800, B1800},       {2400, B2400},       {4800, B4800},
    {9600, B9600},       {19200, B19200},     {38400, B38400},     {57600, B57600},
    {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000},
    {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000},
    {3500000, B3500000}, {4000000, B4000000},
};

// Some drivers report the rate their clock divisor really gives, or fall back to another
// rate they can make; a UART still frames reliably within about 2% of the far end.
constexpr int RateTolerancePercent = 2;

tcflag_t CodeOf(unsigned rate)
{
    for (const StandardRate& entry : StandardRates)
        if (entry.rate == rate)
            return entry.code;
    return BOTHER;
}

// The rate of one direction: `code` is its CBAUD field, `speed` its c_ispeed or c_ospeed.
unsigned RateOf(tcflag_t code, speed_t speed)
{
    if (code == BOTHER)
        return speed;
    for (const StandardRate& entry : StandardRates)
        if (entry.code == code)
            return entry.rate;
    return 0; // B0 (hung up) or a code this table does not know
}

} // namespace

int SetLineRate(int fd, int baudRate)
{
    if (baudRate <= 0)
        return EINVAL;
    termios2 settings{};
    if (::ioctl(fd, TCGETS2, &settings) != 0)
        return errno;
    const unsigned rate = static_cast<unsigned>(baudRate);
    // Clear BOTHER and the input-speed field as well, or a rate set earlier stays in force
    // beside a standard code; an empty input field makes input follow output.
    settings.c_cflag &= ~(CBAUD | (CBAUD << IBSHIFT));
    settings.c_cflag |= CodeOf(rate);
    settings.c_ispeed = rate;
    settings.c_ospeed = rate;
    if (::ioctl(fd, TCSETS2, &settings) != 0)
        return errno;

    const int actual = ReadLineRate(fd);
    if (actual <= 0 || std::abs(static_cast<long long>(actual) - baudRate) * 100 >
                           static_cast<long long>(baudRate) * RateTolerancePercent)
        return EINVAL;
    return 0;
}

int ReadLineRate(int fd)
{
    termios2 settings{};
    if (::ioctl(fd, TCGETS2, &settings) != 0)
        return 0;
    const unsigned output = RateOf(settings.c_cflag & CBAUD, settings.c_ospeed);
    const tcflag_t inputCode = (settings.c_cflag >> IBSHIFT) & CBAUD;
    const unsigned input = inputCode == B0 ? output : RateOf(inputCode, settings.c_ispeed);
    if (input != output || output > static_cast<unsigned>(std::numeric_limits<int>::max()))
        return 0;
    return static_cast<int>(output);
}

} // namespace tembrel

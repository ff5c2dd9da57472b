#include "transport/serial_line.h"

#include "transport/serial_frame.h"
#include "transport/serial_rate.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <limits>
#include <linux/major.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

namespace tembrel {
namespace {

using Clock = std::chrono::steady_clock;

constexpr short HangUpEvents = POLLHUP | POLLERR | POLLNVAL;

enum RtsMode : int { RtsDisabled = 0, RtsEnabled = 1, RtsHandshake = 2, RtsToggle = 3 };

// The frame bits tcsetattr must really have taken; a driver may quietly refuse some.
constexpr tcflag_t CheckedControlBits = CSIZE | CSTOPB | PARENB | PARODD | CRTSCTS;
constexpr tcflag_t SoftwareFlowBits = IXON | IXOFF;
// A pseudo-terminal has no wire: the kernel always reports 8 data bits without parity there.
constexpr tcflag_t PseudoTerminalFixedBits = CSIZE | PARENB;

void MakeRaw(termios& settings)
{
    settings.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON |
                          IXOFF | IXANY | INPCK | IUCLC | IMAXBEL);
    settings.c_oflag &= ~(OPOST | ONLCR | OCRNL | ONOCR | ONLRET);
    settings.c_lflag &= ~(ECHO | ECHOE | ECHOK | ECHONL | ICANON | ISIG | IEXTEN);
    settings.c_cc[VMIN] = 0; // reads never wait (the descriptor is non-blocking as well)
    settings.c_cc[VTIME] = 0;
}

bool IsPseudoTerminal(int fd)
{
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISCHR(status.st_mode))
        return false;
    const unsigned deviceMajor = major(status.st_rdev);
    return deviceMajor >= UNIX98_PTY_SLAVE_MAJOR &&
           deviceMajor < UNIX98_PTY_SLAVE_MAJOR + UNIX98_PTY_MAJOR_COUNT;
}

// Pseudo-terminals (and some adapters) have no modem lines: their ioctls fail with ENOTTY.
int ChangeModemLine(int fd, unsigned long request, int line)
{
    if (::ioctl(fd, request, &line) == 0 || errno == ENOTTY)
        return 0;
    return errno;
}

} // namespace

CSerialLine::~CSerialLine() { Close(); }

bool CSerialLine::Open(const std::string& devicePath, int baudRate, int parityIndex, int rtsMode,
                       int stopBitsIndex, int dataBits, bool xonXoff)
{
    if (opened_)
        return true;
    unsigned frame = 0;
    int error = FrameControlBits(parityIndex, stopBitsIndex, dataBits, frame);
    if (error == 0 && baudRate <= 0)
        error = EINVAL;
    if (error == 0)
        error = OpenExclusive(devicePath);
    if (error == 0)
        error = ConfigureFrame(frame, rtsMode, xonXoff);
    if (error == 0)
        error = SetLineRate(fd_, baudRate);
    // Last: changing the flow control or the rate may move RTS on some drivers.
    if (error == 0)
        error = ApplyRtsMode(rtsMode);
    lastOpenError_ = error;
    if (error != 0) {
        CloseDevice();
        return false;
    }
    opened_ = true;
    return true;
}

int CSerialLine::OpenExclusive(const std::string& devicePath)
{
    fd_ = ::open(devicePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0)
        return errno;
    // The lock keeps out other CSerialLines and cooperating programs, root included;
    // TIOCEXCL keeps out later plain opens by anyone but root.
    // Both ways of finding the line held elsewhere read as EBUSY, so that the reason shown
    // can say so instead of "Resource temporarily unavailable".
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        // Closed here, not by CloseDevice: its TIOCNXCL would take the holder's flag away.
        const int error = errno == EWOULDBLOCK ? EBUSY : errno;
        ::close(fd_);
        fd_ = -1;
        return error;
    }
    if (::ioctl(fd_, TIOCEXCL) != 0)
        return errno; // ENOTTY: not a terminal at all
    return 0;
}

int CSerialLine::ConfigureFrame(unsigned frameBits, int rtsMode, bool xonXoff)
{
    termios settings{};
    if (::tcgetattr(fd_, &settings) != 0)
        return errno;
    MakeRaw(settings);
    settings.c_cflag &= ~(CSIZE | CSTOPB | PARENB | PARODD | CMSPAR);
    settings.c_cflag |= frameBits | CLOCAL | CREAD;
    if (rtsMode == RtsHandshake)
        settings.c_cflag |= CRTSCTS;
    else if (rtsMode == RtsDisabled || rtsMode == RtsEnabled || rtsMode == RtsToggle)
        settings.c_cflag &= ~CRTSCTS;
    if (xonXoff)
        settings.c_iflag |= IXON | IXOFF;
    if (::tcsetattr(fd_, TCSANOW, &settings) != 0)
        return errno;
    // tcsetattr succeeds when the driver took any part of the request.
    termios taken{};
    if (::tcgetattr(fd_, &taken) != 0)
        return errno;
    const tcflag_t checked = IsPseudoTerminal(fd_) ? CheckedControlBits & ~PseudoTerminalFixedBits
                                                   : CheckedControlBits;
    if ((taken.c_cflag & checked) != (settings.c_cflag & checked) ||
        (taken.c_iflag & SoftwareFlowBits) != (settings.c_iflag & SoftwareFlowBits))
        return EINVAL;
    return 0;
}

int CSerialLine::ApplyRtsMode(int rtsMode)
{
    switch (rtsMode) {
    case RtsDisabled:
        return ChangeModemLine(fd_, TIOCMBIC, TIOCM_RTS);
    case RtsEnabled:
        return ChangeModemLine(fd_, TIOCMBIS, TIOCM_RTS);
    case RtsToggle: {
        if (IsPseudoTerminal(fd_))
            return 0; // no RTS to toggle
        serial_rs485 rs485{};
        if (::ioctl(fd_, TIOCGRS485, &rs485) != 0)
            return errno;
        if (rs485.flags & SER_RS485_ENABLED)
            return 0; // the system set the line up for RS-485: keep its timing
        rs485.flags |= SER_RS485_ENABLED | SER_RS485_RTS_ON_SEND;
        rs485.flags &= ~SER_RS485_RTS_AFTER_SEND;
        if (::ioctl(fd_, TIOCSRS485, &rs485) != 0)
            return errno;
        rtsToggleSet_ = true;
        return 0;
    }
    default:
        return 0; // handshake: the driver moves RTS; unknown: as the device had it
    }
}

bool CSerialLine::Close()
{
    CloseDevice();
    return true;
}

void CSerialLine::CloseDevice()
{
    opened_ = false;
    lostError_ = 0;
    hungUp_ = false;
    if (fd_ < 0)
        return;
    if (rtsToggleSet_) {
        serial_rs485 rs485{};
        if (::ioctl(fd_, TIOCGRS485, &rs485) == 0) {
            rs485.flags &= ~(SER_RS485_ENABLED | SER_RS485_RTS_ON_SEND);
            ::ioctl(fd_, TIOCSRS485, &rs485);
        }
        rtsToggleSet_ = false;
    }
    // This descriptor holds the lock. The exclusive flag lives on the terminal, which may
    // outlive the descriptor (a pseudo-terminal lives as long as its master): clear it.
    // Closing drops the lock.
    ::ioctl(fd_, TIOCNXCL);
    ::close(fd_);
    fd_ = -1;
}

void CSerialLine::MarkLost(int error)
{
    if (lostError_ == 0)
        lostError_ = error != 0 ? error : EIO;
}

int CSerialLine::HangUpReason()
{
    // Hung up with nothing to read: a read tells the system's reason, if it has one.
    std::uint8_t probe = 0;
    if (::read(fd_, &probe, 1) < 0 && errno != EAGAIN && errno != EINTR)
        return errno;
    return EIO;
}

int CSerialLine::Read(std::uint8_t* buffer, int limit)
{
    if (!opened_ || IsLost() || buffer == nullptr || limit <= 0)
        return 0;
    for (;;) {
        const ssize_t count = ::read(fd_, buffer, static_cast<std::size_t>(limit));
        if (count == 0 && hungUp_)
            MarkLost(EIO); // a hung-up terminal reads as end of file
        if (count >= 0)
            return static_cast<int>(count);
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN)
            MarkLost(errno); // EIO: the device has gone
        return 0;
    }
}

CSerialLine::WaitResult CSerialLine::WaitForInput(int wakeFd, std::chrono::milliseconds timeout)
{
    if (!opened_ || IsLost())
        return WaitResult::Lost;
    pollfd entries[2] = {{fd_, POLLIN, 0}, {wakeFd, POLLIN, 0}};
    const int ready = ::poll(entries, 2, static_cast<int>(std::clamp<std::int64_t>(timeout.count(), 0, std::numeric_limits<int>::max())));
    if (ready < 0)
        return errno == EINTR ? WaitResult::TimedOut : WaitResult::Woken;
    hungUp_ = (entries[0].revents & HangUpEvents) != 0;
    if (entries[0].revents & POLLIN)
        return WaitResult::Readable; // what is left to read comes first; Read sees the loss
    if (hungUp_) {
        MarkLost(HangUpReason());
        return WaitResult::Lost;
    }
    if (entries[1].revents != 0)
        return WaitResult::Woken;
    return WaitResult::TimedOut;
}

int CSerialLine::Write(const std::uint8_t* data, int length, const StopCheck& stop)
{
    if (!opened_ || data == nullptr || length <= 0)
        return 0;
    int taken = 0;
    auto stallEnds = Clock::now() + StallLimit;
    while (taken < length && !IsLost()) {
        const ssize_t n = ::write(fd_, data + taken, static_cast<std::size_t>(length - taken));
        if (n > 0) {
            taken += static_cast<int>(n);
            stallEnds = Clock::now() + StallLimit;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN) {
            MarkLost(errno);
            break;
        }
        if (Clock::now() >= stallEnds || (stop && stop()))
            break;
        pollfd entry{fd_, POLLOUT, 0};
        if (::poll(&entry, 1, static_cast<int>(WaitSlice.count())) > 0 &&
            (entry.revents & HangUpEvents) && !(entry.revents & POLLOUT))
            MarkLost(HangUpReason());
        // Room, or a slice gone by: the next write decides.
    }
    return taken;
}

bool CSerialLine::WriteByte(std::uint8_t byte) { return Write(&byte, 1) == 1; }

} // namespace tembrel

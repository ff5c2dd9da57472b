#pragma once
// What the tembrel-cli tests share: UDP sockets of the test on 127.0.0.1, a wait for the
// child to have bound its port, the hexadecimal form the display uses, and stand-ins for
// the time stamps the display writes.

#include "fixtures/cli_process.h"
#include "fixtures/wait_until.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <unistd.h>

namespace tembrel::test {

// A UDP socket of the test, closed with the object.
class UdpSocket {
public:
    UdpSocket()
    {
        fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (fd_ < 0)
            throw std::runtime_error(std::string("UdpSocket: ") + std::strerror(errno));
    }
    ~UdpSocket() { ::close(fd_); }
    UdpSocket(const UdpSocket&) = delete;
    UdpSocket& operator=(const UdpSocket&) = delete;

    int Fd() const { return fd_; }

    // Binds to 127.0.0.1:port (0: any free port); false when the port is taken.
    bool Bind(std::uint16_t port = 0, std::uint32_t address = INADDR_LOOPBACK)
    {
        const sockaddr_in local = Address(address, port);
        return ::bind(fd_, reinterpret_cast<const sockaddr*>(&local), sizeof local) == 0;
    }

    std::uint16_t LocalPort() const
    {
        sockaddr_in local{};
        socklen_t size = sizeof local;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&local), &size);
        return ntohs(local.sin_port);
    }

    void SendTo(std::string_view bytes, std::uint16_t port, std::uint32_t address = INADDR_LOOPBACK)
    {
        const sockaddr_in to = Address(address, port);
        const ssize_t n = ::sendto(fd_, bytes.data(), bytes.size(), 0,
                                   reinterpret_cast<const sockaddr*>(&to), sizeof to);
        if (n != static_cast<ssize_t>(bytes.size()))
            throw std::runtime_error(std::string("UdpSocket::SendTo: ") + std::strerror(errno));
    }

    // The next datagram, or nothing when none comes within `limit`.
    std::optional<std::string> Receive(std::chrono::milliseconds limit = DefaultWaitLimit)
    {
        pollfd wait{fd_, POLLIN, 0};
        if (::poll(&wait, 1, static_cast<int>(limit.count())) != 1)
            return std::nullopt;
        std::string datagram(65536, '\0');
        const ssize_t n = ::recv(fd_, datagram.data(), datagram.size(), 0);
        if (n < 0)
            return std::nullopt;
        datagram.resize(static_cast<std::size_t>(n));
        return datagram;
    }

    static sockaddr_in Address(std::uint32_t hostOrder, std::uint16_t port)
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(hostOrder);
        return address;
    }

private:
    int fd_ = -1;
};

// A UDP port that nothing uses at the moment (the kernel's choice, so above 1024 and never
// the program's default 1999).
inline std::uint16_t FreeUdpPort()
{
    UdpSocket probe;
    if (!probe.Bind(0, INADDR_ANY))
        throw std::runtime_error("FreeUdpPort: cannot bind");
    return probe.LocalPort();
}

// Whether some socket of this machine is bound to UDP `port` (from /proc/net/udp, which
// does not disturb the socket, as a trial bind could).
inline bool UdpPortBound(std::uint16_t port)
{
    std::ifstream table("/proc/net/udp");
    std::string line;
    std::getline(table, line); // the heading
    char wanted[8];
    std::snprintf(wanted, sizeof wanted, ":%04X", port);
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local;
        fields >> slot >> local;
        if (local.size() > 5 && local.compare(local.size() - 5, 5, wanted) == 0)
            return true;
    }
    return false;
}

// Waits until the receive port of `cli` is bound, so what the test sends is not lost.
inline bool WaitForReceivePort(CliProcess& cli, std::uint16_t port)
{
    return WaitUntil([&] { return UdpPortBound(port) || !cli.Running(); }) && cli.Running();
}

// The bytes as the display shows them in hexadecimal: "%02x " per byte.
inline std::string HexText(std::string_view bytes)
{
    std::string text;
    char digits[4];
    for (const unsigned char byte : bytes) {
        std::snprintf(digits, sizeof digits, "%02x ", byte);
        text += digits;
    }
    return text;
}

// Replaces every "(time:mm/dd/yy,hh:mm:ss)" with "(time:*)" after checking that each holds
// a valid date and time; a malformed stamp is left as it is, so the comparison shows it.
inline std::string MaskTimeStamps(const std::string& text)
{
    static const std::regex stamp(
        R"(\(time:(0[1-9]|1[0-2])/(0[1-9]|[12][0-9]|3[01])/[0-9]{2},([01][0-9]|2[0-3]):[0-5][0-9]:[0-5][0-9]\))");
    return std::regex_replace(text, stamp, "(time:*)");
}

inline std::string Repeat(std::string_view piece, int times)
{
    std::string text;
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}

} // namespace tembrel::test

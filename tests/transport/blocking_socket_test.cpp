#include "fixtures/udp_socket.h"
#include "transport/blocking_socket.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <vector>

namespace tembrel {
namespace {

using test::FreeUdpPort;
using test::LoopbackUdpSocket;
using test::UdpPortBound;
using test::UdpSocket;

class BoundSocket : public ::testing::Test {
protected:
    void SetUp() override
    {
        socket.Create();
        socket.Bind(MakeSocketAddress(0x7F000001, 0));
        sockaddr_in address{};
        socklen_t length = sizeof address;
        // The chosen port is only known after binding, and getsockname reports it in network
        // order, hence ntohs.
        getsockname(socket.Handle(), reinterpret_cast<sockaddr*>(&address), &length);
        port = ntohs(address.sin_port);
    }
    CBlockingSocket socket;
    std::uint16_t port = 0;
};

TEST_F(BoundSocket, ReceiveTimesOut)
{
    char buffer[16];
    sockaddr_in from{};
    try {
        // Nothing is ever sent here, so the call must end by throwing the time-out exception
        // rather than by returning.
        socket.ReceiveDatagram(buffer, sizeof buffer, from, 1);
        FAIL() << "no time-out";
    } catch (const CBlockingSocketException& e) {
        EXPECT_EQ(e.operation, "Receive timeout");
        EXPECT_EQ(e.ErrorMessage(), "Receive timeout error");
    }
}

TEST_F(BoundSocket, DatagramUpToTheBufferIsReceivedWholeLongerFails)
{
    LoopbackUdpSocket peer;
    std::vector<char> buffer(1600);
    sockaddr_in from{};
    peer.SendTo(std::string(1600, 'a'), port);
    // A datagram of exactly the buffer size, 1600 bytes, arrives whole, and the sender reads back
    // as the peer's port on 127.0.0.1.
    EXPECT_EQ(socket.ReceiveDatagram(buffer.data(), 1600, from, 5), 1600);
    EXPECT_EQ(ntohs(from.sin_port), peer.LocalPort());
    EXPECT_EQ(ntohl(from.sin_addr.s_addr), 0x7F000001u);

    peer.SendTo(std::string(1601, 'b'), port);
    try {
        // 1601 bytes into a 1600-byte buffer: the call throws EMSGSIZE rather than returning a cut
        // datagram.
        socket.ReceiveDatagram(buffer.data(), 1600, from, 5);
        FAIL() << "an oversize datagram was received";
    } catch (const CBlockingSocketException& e) {
        EXPECT_EQ(e.operation, "ReceiveDatagram");
        EXPECT_EQ(e.errorCode, EMSGSIZE);
    }
    // The oversize datagram is gone; the next one comes through.
    peer.SendTo("", port);
    // An empty datagram returns 0, so 0 is a valid length here, not a failure.
    EXPECT_EQ(socket.ReceiveDatagram(buffer.data(), 1600, from, 5), 0);
}

TEST_F(BoundSocket, DetailsTellDestinationArrivalLengthAndTheKernelsDrops)
{
    ASSERT_TRUE(socket.EnableReceiveDetails());
    LoopbackUdpSocket peer;
    std::vector<char> buffer(1600);
    DatagramDetails details;
    const auto before = std::chrono::system_clock::now();
    peer.SendTo(std::string(2000, 'c'), port);
    // Unlike ReceiveDatagram, this call does not throw on 2000 bytes into 1600 but returns the
    // datagram's full length.
    EXPECT_EQ(socket.ReceiveWithDetails(buffer.data(), 1600, details, 5), 2000) << "its own length";
    EXPECT_EQ(ntohs(details.from.sin_port), peer.LocalPort());
    EXPECT_EQ(ntohl(details.destination.s_addr), 0x7F000001u);
    const auto arrived = std::chrono::system_clock::time_point(std::chrono::microseconds(details.arrivalMicros));
    // `before` is cut to microseconds so that rounding cannot place the recorded arrival ahead of
    // it.
    EXPECT_GE(arrived, std::chrono::time_point_cast<std::chrono::microseconds>(before));
    EXPECT_LE(arrived, std::chrono::system_clock::now());
    EXPECT_FALSE(details.kernelDrops.has_value()) << "nothing dropped yet";
    EXPECT_EQ(socket.KernelDropCount(), 0u);
    // With the queue empty, ReceiveWaiting returns no value instead of waiting.
    EXPECT_FALSE(socket.ReceiveWaiting(buffer.data(), 1600, details).has_value());

    // Nobody reads: the receive buffer overflows, and the next datagram reports the count.
    for (int i = 0; i < 3000; ++i)
        peer.SendTo(std::string(1000, 'd'), port);
    const auto drops = socket.KernelDropCount();
    ASSERT_TRUE(drops.has_value());
    EXPECT_GT(*drops, 0u);
    int waiting = 0;
    while (socket.ReceiveWaiting(buffer.data(), 1600, details))
        ++waiting;
    // Each of the 3000 datagrams is either still queued or counted as a kernel drop.
    EXPECT_EQ(waiting + *drops, 3000u);
    peer.SendTo("e", port);
    EXPECT_EQ(socket.ReceiveWithDetails(buffer.data(), 1600, details, 5), 1);
    EXPECT_EQ(details.kernelDrops, drops);
}

TEST_F(BoundSocket, SendsToAPeer)
{
    LoopbackUdpSocket peer;
    const std::string bytes("\x00\x11\xff", 3);
    // The bytes include NUL and 0xff, and the string is built with length 3 so the leading NUL is
    // kept.
    EXPECT_EQ(socket.SendDatagram(bytes.data(), 3, UdpSocket::Address(INADDR_LOOPBACK, peer.LocalPort()), 5), 3);
    EXPECT_EQ(peer.Receive(), bytes);
}

TEST_F(BoundSocket, SecondBindOfTheSamePortFails)
{
    CBlockingSocket other;
    other.Create();
    try {
        // Address 0 with the fixture's port clashes with the bound socket, so Bind throws
        // EADDRINUSE.
        other.Bind(MakeSocketAddress(0, port));
        FAIL() << "bound twice";
    } catch (const CBlockingSocketException& e) {
        EXPECT_EQ(e.operation, "Bind");
        EXPECT_EQ(e.errorCode, EADDRINUSE);
    }
}

TEST(BlockingSocket, CloseTwiceThrowsCloseQuietlyNever)
{
    CBlockingSocket socket;
    socket.Create();
    EXPECT_NO_THROW(socket.Close());
    // Closing an already closed socket throws; CloseQuietly does not, even on one never created.
    EXPECT_THROW(socket.Close(), CBlockingSocketException);
    EXPECT_NO_THROW(socket.CloseQuietly());
    CBlockingSocket never;
    EXPECT_NO_THROW(never.CloseQuietly());
}

TEST(BlockingSocketException, MessagesAndTruncation)
{
    const CBlockingSocketException withCode("SendDatagram", 101);
    const CBlockingSocketException withoutCode("Close", 0);
    // A nonzero code is appended as "#101"; a zero code leaves just "error".
    EXPECT_EQ(withCode.ErrorMessage(), "SendDatagram error #101");
    EXPECT_EQ(withoutCode.ErrorMessage(), "Close error");
    char buffer[8];
    // Eight bytes hold seven characters plus the terminator, so "SendDat"; the call still reports
    // true.
    EXPECT_TRUE(withCode.GetErrorMessage(buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "SendDat");
    char one[1] = {'x'};
    // A one-byte buffer only has room for the terminator.
    withCode.GetErrorMessage(one, 1);
    EXPECT_EQ(one[0], '\0');
}

} // namespace
} // namespace tembrel

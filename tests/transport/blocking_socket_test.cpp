#include "fixtures/udp_socket.h"
#include "transport/blocking_socket.h"

#include <gtest/gtest.h>

#include <cerrno>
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
    EXPECT_EQ(socket.ReceiveDatagram(buffer.data(), 1600, from, 5), 1600);
    EXPECT_EQ(ntohs(from.sin_port), peer.LocalPort());
    EXPECT_EQ(ntohl(from.sin_addr.s_addr), 0x7F000001u);

    peer.SendTo(std::string(1601, 'b'), port);
    try {
        socket.ReceiveDatagram(buffer.data(), 1600, from, 5);
        FAIL() << "an oversize datagram was received";
    } catch (const CBlockingSocketException& e) {
        EXPECT_EQ(e.operation, "ReceiveDatagram");
        EXPECT_EQ(e.errorCode, EMSGSIZE);
    }
    // The oversize datagram is gone; the next one comes through.
    peer.SendTo("", port);
    EXPECT_EQ(socket.ReceiveDatagram(buffer.data(), 1600, from, 5), 0);
}

TEST_F(BoundSocket, SendsToAPeer)
{
    LoopbackUdpSocket peer;
    const std::string bytes("\x00\x11\xff", 3);
    EXPECT_EQ(socket.SendDatagram(bytes.data(), 3, UdpSocket::Address(INADDR_LOOPBACK, peer.LocalPort()), 5), 3);
    EXPECT_EQ(peer.Receive(), bytes);
}

TEST_F(BoundSocket, SecondBindOfTheSamePortFails)
{
    CBlockingSocket other;
    other.Create();
    try {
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
    EXPECT_THROW(socket.Close(), CBlockingSocketException);
    EXPECT_NO_THROW(socket.CloseQuietly());
    CBlockingSocket never;
    EXPECT_NO_THROW(never.CloseQuietly());
}

TEST(BlockingSocketException, MessagesAndTruncation)
{
    const CBlockingSocketException withCode("SendDatagram", 101);
    const CBlockingSocketException withoutCode("Close", 0);
    EXPECT_EQ(withCode.ErrorMessage(), "SendDatagram error #101");
    EXPECT_EQ(withoutCode.ErrorMessage(), "Close error");
    char buffer[8];
    EXPECT_TRUE(withCode.GetErrorMessage(buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "SendDat");
    char one[1] = {'x'};
    withCode.GetErrorMessage(one, 1);
    EXPECT_EQ(one[0], '\0');
}

} // namespace
} // namespace tembrel

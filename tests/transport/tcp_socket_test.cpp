/*
 * Tests CTcpSocket and CTcpListener over loopback against the fixtures' peers: a connect that
 * never blocks, bytes in both directions, and how an orderly close, a reset, a refused connect and
 * a taken port are each reported. ConnectTo drives the two-step connect: StartConnect, then a wait
 * for writability, then FinishConnect. ReceiveAll calls Receive inside WaitUntil until it has a
 * byte count or an end. ConnectedPair gives each TEST_F an established socket and the accepted
 * peer on the other end. The error checks expect Error() to hold the system error of the last call
 * that failed.
 */
#include "fixtures/tcp_peer.h"
#include "fixtures/wait_until.h"
#include "transport/tcp_listener.h"
#include "transport/tcp_socket.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <sys/eventfd.h>
#include <unistd.h>

namespace tembrel {
namespace {

using namespace std::chrono_literals;
using test::ClosedTcpPort;
using test::LoopbackAddress;
using test::TcpPeer;
using test::TcpServer;
using test::WaitUntil;

// Holds every value from 0 to 255 in order, so a transfer also covers zero and the bytes a signed
// char would make negative.
std::string AllByteValues()
{
    std::string bytes;
    for (int i = 0; i < 256; ++i)
        bytes += static_cast<char>(i);
    return bytes;
}

// Connects `socket` to `port`, waiting for the connect to finish.
bool ConnectTo(CTcpSocket& socket, std::uint16_t port)
{
    // The connect may finish at once, fail at once, or stay pending; only the pending case goes on
    // to wait.
    switch (socket.StartConnect(LoopbackAddress(port))) {
    case CTcpSocket::ConnectStart::Connected: return true;
    case CTcpSocket::ConnectStart::Failed: return false;
    case CTcpSocket::ConnectStart::InProgress: break;
    }
    // A pending connect becomes writable when it ends, whether it succeeded or not; any result
    // other than Ready counts as a failure.
    if (WaitForDescriptor(socket.Fd(), POLLOUT, -1, test::DefaultWaitLimit) != WaitEnd::Ready)
        return false;
    // A refused connect also becomes writable, so FinishConnect is where success and ECONNREFUSED
    // are told apart.
    return socket.FinishConnect();
}

// Everything `socket` receives until `count` bytes or the limit; `end` is how it stopped.
std::string ReceiveAll(CTcpSocket& socket, std::size_t count, CTcpSocket::ReceiveEnd& end)
{
    std::string bytes;
    std::uint8_t buffer[4096];
    end = CTcpSocket::ReceiveEnd::Nothing;
    WaitUntil([&] {
        std::size_t n = 0;
        // Receive is called until it stops returning Data, so each pass takes everything buffered;
        // the last result stays in `end` for the caller.
        while ((end = socket.Receive(buffer, sizeof buffer, n)) == CTcpSocket::ReceiveEnd::Data)
            bytes.append(reinterpret_cast<const char*>(buffer), n);
        // With a count of 512, the first pass may find only 256 bytes; WaitUntil then calls the
        // lambda again until 512 bytes have arrived or the stream has ended.
        return bytes.size() >= count || end == CTcpSocket::ReceiveEnd::Closed || end == CTcpSocket::ReceiveEnd::Failed;
    });
    return bytes;
}

class ConnectedPair : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed connect ends the test inside SetUp, and strerror turns the saved error into a
        // readable reason.
        ASSERT_TRUE(ConnectTo(socket, server.Port())) << std::strerror(socket.Error());
        peer = server.Accept();
        ASSERT_TRUE(peer.IsOpen());
    }
    TcpServer server;
    CTcpSocket socket;
    TcpPeer peer;
};

TEST_F(ConnectedPair, EveryByteValueArrivesBothWaysAndTheAddressesAreKnown)
{
    const std::string bytes = AllByteValues();
    // The loopback buffer is empty at this point, so all 256 bytes are taken in one call.
    EXPECT_EQ(socket.Send(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), 256);
    EXPECT_EQ(peer.Read(256), bytes);

    peer.Send(bytes + bytes);
    CTcpSocket::ReceiveEnd end;
    EXPECT_EQ(ReceiveAll(socket, 512, end), bytes + bytes);

    // The socket's local port must equal the port that PortOf with true reads from the accepted
    // descriptor, the far end as the peer sees it.
    EXPECT_EQ(ntohs(socket.PeerAddress().sin_port), server.Port());
    EXPECT_EQ(ntohs(socket.LocalAddress().sin_port), test::PortOf(peer.Fd(), true));
    EXPECT_EQ(ntohl(socket.LocalAddress().sin_addr.s_addr), INADDR_LOOPBACK);
}

TEST_F(ConnectedPair, AnOrderlyCloseIsTheEndOfTheStreamAfterWhatCameBefore)
{
    peer.Send("last words");
    peer.Close();
    CTcpSocket::ReceiveEnd end;
    // 1000 is more than will ever arrive, so only the Closed end can stop the wait, and it comes
    // after the earlier data.
    EXPECT_EQ(ReceiveAll(socket, 1000, end), "last words");
    EXPECT_EQ(end, CTcpSocket::ReceiveEnd::Closed);
}

TEST_F(ConnectedPair, AResetFailsTheReceiveWithTheSystemsReason)
{
    peer.Reset();
    CTcpSocket::ReceiveEnd end;
    // With a count of 1, the only way to stop is Failed, because no data comes before the reset.
    ReceiveAll(socket, 1, end);
    EXPECT_EQ(end, CTcpSocket::ReceiveEnd::Failed);
    EXPECT_EQ(socket.Error(), ECONNRESET);
}

TEST_F(ConnectedPair, SendTakesOnlyWhatTheKernelHasRoomForAndNeverWaits)
{
    const std::string block(1 << 16, 'x');
    long total = 0;
    // The peer reads nothing: the buffers fill, then a send takes nothing, at once.
    ASSERT_TRUE(WaitUntil([&] {
        const long n = socket.Send(reinterpret_cast<const std::uint8_t*>(block.data()), block.size());
        total += n;
        return n == 0;
    }));
    EXPECT_GT(total, 0);
    // Reading back exactly `total` bytes shows that every byte Send reported as taken did reach
    // the peer.
    EXPECT_EQ(peer.Read(static_cast<std::size_t>(total)).size(), static_cast<std::size_t>(total));
}

TEST_F(ConnectedPair, SendingToAPeerThatResetFailsWithoutASignal)
{
    peer.Reset();
    const std::uint8_t byte = 1;
    // The first send may still be taken before the reset is known.
    ASSERT_TRUE(WaitUntil([&] { return socket.Send(&byte, 1) < 0; }));
    EXPECT_TRUE(socket.Error() == ECONNRESET || socket.Error() == EPIPE) << socket.Error();
}

TEST_F(ConnectedPair, AbortResetsThePeer)
{
    // Abort ends the connection with a reset, so the peer's read fails with ECONNRESET and does
    // not return 0.
    socket.Abort();
    EXPECT_FALSE(socket.IsOpen());
    char byte;
    // The wait lets the reset arrive first, so recv reports it rather than finding nothing yet.
    ASSERT_EQ(WaitForDescriptor(peer.Fd(), POLLIN, -1, test::DefaultWaitLimit), WaitEnd::Ready);
    EXPECT_EQ(::recv(peer.Fd(), &byte, 1, 0), -1);
    EXPECT_EQ(errno, ECONNRESET);
}

TEST(TcpConnect, ARefusedConnectTellsWhyAndLeavesNothingOpen)
{
    CTcpSocket socket;
    // Nothing listens on this port; whether StartConnect or FinishConnect reports the refusal,
    // ConnectTo returns false.
    EXPECT_FALSE(ConnectTo(socket, ClosedTcpPort()));
    EXPECT_EQ(socket.Error(), ECONNREFUSED);
    EXPECT_FALSE(socket.IsOpen());
}

TEST(TcpConnect, AConnectToAListenerThatNeverAnswersStaysInProgressAndAWakeEndsTheWait)
{
    test::UnansweredListener listener;
    CTcpSocket socket;
    ASSERT_EQ(socket.StartConnect(LoopbackAddress(listener.Port())), CTcpSocket::ConnectStart::InProgress);
    // The listener never accepts, so the socket stays unwritable and the 200 ms wait times out.
    EXPECT_EQ(WaitForDescriptor(socket.Fd(), POLLOUT, -1, 200ms), WaitEnd::TimedOut);

    // An eventfd created with a count of 1 is readable at once, so the wait ends Woken while the
    // connect is still pending.
    const int wake = ::eventfd(1, EFD_CLOEXEC);
    EXPECT_EQ(WaitForDescriptor(socket.Fd(), POLLOUT, wake, test::DefaultWaitLimit), WaitEnd::Woken);
    ::close(wake);
}

TEST(TcpConnect, TheLocalAddressAskedForIsTheOneUsed)
{
    TcpServer server;
    const std::uint16_t localPort = ClosedTcpPort();
    CTcpSocket socket;
    // The second address binds the local end before the connect; InProgress is accepted along with
    // Connected because a loopback connect may finish either way.
    ASSERT_NE(socket.StartConnect(LoopbackAddress(server.Port()), LoopbackAddress(localPort)),
              CTcpSocket::ConnectStart::Failed);
    TcpPeer accepted = server.Accept();
    ASSERT_TRUE(accepted.IsOpen());
    EXPECT_EQ(test::PortOf(accepted.Fd(), true), localPort);
}

TEST(TcpListen, AcceptsEveryWaitingConnectionWithItsPeersAddress)
{
    CTcpListener listener;
    // Port 0 lets the system choose a port, which LocalAddress then reports; a backlog of 128 is
    // well above the 20 clients.
    ASSERT_TRUE(listener.Listen(LoopbackAddress(0), 128));
    const std::uint16_t port = ntohs(listener.LocalAddress().sin_port);
    ASSERT_NE(port, 0);
    std::vector<TcpPeer> clients(20);
    for (auto& client : clients)
        ASSERT_TRUE(client.Connect(port));
    std::vector<CTcpSocket> accepted;
    ASSERT_TRUE(WaitUntil([&] {
        // Accept returns an empty result once the queue is empty; the loop drains the queue, and
        // WaitUntil retries until all 20 are in.
        while (auto next = listener.Accept())
            accepted.push_back(std::move(*next));
        return accepted.size() == clients.size();
    }));
    // Matching by index expects the connections to be accepted in the order the clients connected.
    for (std::size_t i = 0; i < clients.size(); ++i)
        EXPECT_EQ(ntohs(accepted[i].PeerAddress().sin_port), clients[i].LocalPort());
    EXPECT_FALSE(listener.Accept());
    // An empty queue returns nothing but leaves Error at 0, so it is not reported as a failure.
    EXPECT_EQ(listener.Error(), 0);
}

TEST(TcpListen, ATakenPortFailsWithTheSystemsReason)
{
    TcpServer taken;
    CTcpListener listener;
    // The failed Listen must report EADDRINUSE and leave the listener closed.
    EXPECT_FALSE(listener.Listen(LoopbackAddress(taken.Port()), 1));
    EXPECT_EQ(listener.Error(), EADDRINUSE);
    EXPECT_FALSE(listener.IsOpen());
}

} // namespace
} // namespace tembrel

// tembrel-cli tcp-client and tcp-server through the real binary on sockets of 127.0.0.1:
// display and sends both ways, the end of a client without --reconnect, reconnects, sends to
// every client or one, the recording, and the exit statuses.
#include "cli_test_support.h"
#include "fixtures/capture_files.h"
#include "fixtures/tcp_peer.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

namespace tembrel::test {
namespace {

using namespace std::chrono_literals;

// Upper bound for every wait on the process's exit and for the accepts that come late, so a hung
// binary fails the test instead of stalling it.
constexpr std::chrono::milliseconds EndLimit{10000};

std::vector<std::string> ClientArgs(std::uint16_t port, std::vector<std::string> more)
{
    std::vector<std::string> args{"tcp-client", "--to", "127.0.0.1:" + std::to_string(port), "--display", "ascii"};
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// Binds the server to loopback only. As with ClientArgs, the extra options follow the base ones.
std::vector<std::string> ServerArgs(std::uint16_t port, std::vector<std::string> more)
{
    std::vector<std::string> args{"tcp-server", "--port", std::to_string(port), "--bind", "127.0.0.1",
                                  "--display", "ascii"};
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// True once the process's stdout holds `part` anywhere. When WaitForStdout gives up, its false
// comes back unchanged.
bool Shows(CliProcess& cli, const std::string& part)
{
    return cli.WaitForStdout([&](const std::string& out) { return out.find(part) != std::string::npos; });
}

TEST(TcpClientCli, ShowsWhatComesSendsStdinLinesAndEndsWithStatus1WhenTheServerCloses)
{
    TcpServer server;
    // The client process is started before Accept, so its connect is what the accept returns.
    CliProcess cli(ClientArgs(server.Port(), {"--single", "--ascii", "x"}));
    TcpPeer peer = server.Accept();
    ASSERT_TRUE(peer.IsOpen()) << cli.Stderr();
    peer.Send("hello");
    EXPECT_TRUE(Shows(cli, "<hello")) << cli.Stdout();
    cli.WriteStdin("ping\n");
    // Checks that the peer receives exactly the four bytes of the line.
    EXPECT_EQ(peer.Read(4), "ping");
    EXPECT_TRUE(Shows(cli, ">ping"));

    peer.Close();
    // Without --reconnect, the server closing the connection ends the client, and it ends with
    // status 1.
    EXPECT_EQ(cli.WaitForExit(EndLimit), 1);
    EXPECT_NE(cli.Stderr().find("对方已关闭连接"), std::string::npos) << cli.Stderr();
}

TEST(TcpClientCli, ARefusedConnectEndsWithStatus1UnlessItMayReconnect)
{
    // A port with nothing listening on it. The second half of the test later opens a listener on
    // this same port.
    const std::uint16_t closed = ClosedTcpPort();
    CliProcess once(ClientArgs(closed, {}));
    EXPECT_EQ(once.WaitForExit(EndLimit), 1);
    EXPECT_NE(once.Stderr().find("连接被拒绝"), std::string::npos) << once.Stderr();

    // With --reconnect, the refusal is only reported and the client keeps trying, so the listener
    // opened afterwards on the same port is reached within EndLimit.
    CliProcess again(ClientArgs(closed, {"--reconnect", "--single"}));
    EXPECT_TRUE(Shows(again, "连接被拒绝"));
    TcpServer late(closed);
    TcpPeer peer = late.Accept(EndLimit);
    ASSERT_TRUE(peer.IsOpen()) << again.Stderr();
    EXPECT_TRUE(Shows(again, "已连接 127.0.0.1:" + std::to_string(closed)));
    peer.Close();
    EXPECT_TRUE(Shows(again, "对方已关闭连接"));
    // After the peer closes, the same listener must accept a second connection from the client.
    EXPECT_TRUE(late.Accept(EndLimit).IsOpen()) << "no reconnect after the end";
    // A client that may reconnect runs until signalled, and SIGTERM ends it with status 0.
    again.Signal(SIGTERM);
    EXPECT_EQ(again.WaitForExit(EndLimit), 0);
}

TEST(TcpServerCli, ServesClientsWithTheirAddressesSendsToAllAndRunsUntilStopped)
{
    const std::uint16_t port = ClosedTcpPort();
    CliProcess cli(ServerArgs(port, {"--single", "--sender", "--ascii", "x"}));
    // The server process was just started, so each client waits for it to listen before
    // connecting.
    std::vector<TcpPeer> clients(3);
    for (auto& client : clients)
        ASSERT_TRUE(client.ConnectWhenListening(port)) << cli.Stderr();
    // The server names each client by its address, so the expected name is built from this
    // client's own local port.
    const std::string name = "127.0.0.1:" + std::to_string(clients[1].LocalPort());
    EXPECT_TRUE(Shows(cli, "客户端 " + name + " 已连接"));
    clients[1].Send("hi");
    EXPECT_TRUE(Shows(cli, "<(from:" + name + ")hi"));

    // A single stdin line goes to all three clients. Each client reads the six bytes of "to all".
    cli.WriteStdin("to all\n");
    for (auto& client : clients)
        EXPECT_EQ(client.Read(6), "to all");
    clients[0].Close();
    EXPECT_TRUE(Shows(cli, "对方已关闭连接"));
    cli.Signal(SIGTERM);
    EXPECT_EQ(cli.WaitForExit(EndLimit), 0) << cli.Stderr();
}

TEST(TcpServerCli, ToClientSendsToThatClientOnly)
{
    const std::uint16_t port = ClosedTcpPort();
    // A second port chosen in advance, so --to-client can name a client address before that client
    // exists.
    const std::uint16_t chosenPort = ClosedTcpPort();
    CliProcess cli(ServerArgs(port, {"--single", "--ascii", "x", "--to-client",
                                     "127.0.0.1:" + std::to_string(chosenPort), "--stats"}));
    TcpPeer other;
    ASSERT_TRUE(other.ConnectWhenListening(port));
    TcpPeer chosen;
    // Connects from chosenPort as the local port. The other client connected first, so only the
    // address tells the two apart.
    ASSERT_TRUE(chosen.Connect(port, chosenPort));
    EXPECT_TRUE(Shows(cli, "客户端 127.0.0.1:" + std::to_string(chosenPort) + " 已连接"));
    cli.WriteStdin("one\n");
    EXPECT_EQ(chosen.Read(3), "one");
    // Closing stdin, rather than a signal, is what ends this server, with status 0.
    cli.CloseStdin();
    EXPECT_EQ(cli.WaitForExit(EndLimit), 0);
    // The other client got nothing: a read of one byte with a 200 ms limit gives an empty string.
    EXPECT_EQ(other.Read(1, 200ms), "");
    // The statistics line on stderr counts the one line as one send, although two clients were
    // connected.
    EXPECT_NE(cli.Stderr().find(" sent=1 "), std::string::npos) << cli.Stderr();
}

TEST(TcpServerCli, APortInUseEndsWithStatus1AndTheReason)
{
    TcpServer taken;
    // The listener `taken` holds the port, so the bind fails. The reason the system gives must
    // appear in stderr.
    CliProcess cli({"tcp-server", "--port", std::to_string(taken.Port()), "--bind", "127.0.0.1"});
    EXPECT_EQ(cli.WaitForExit(EndLimit), 1);
    EXPECT_NE(cli.Stderr().find("Address already in use"), std::string::npos) << cli.Stderr();
}

TEST(TcpServerCli, TheCaptureGivesTsharkTheClientsStream)
{
    const ScratchFolder folder;
    const std::string path = folder.File("server.pcapng");
    const std::uint16_t port = ClosedTcpPort();
    CliProcess cli(ServerArgs(port, {"--single", "--ascii", "x", "--capture", path}));
    TcpPeer client;
    ASSERT_TRUE(client.ConnectWhenListening(port));
    client.Send("question");
    EXPECT_TRUE(Shows(cli, "<question"));
    cli.WriteStdin("answer\n");
    EXPECT_EQ(client.Read(6), "answer");
    cli.Signal(SIGTERM);
    EXPECT_EQ(cli.WaitForExit(EndLimit), 0);
    // Stream 0 is the only client's connection. Node 0 is the side that sent "question", the
    // client, and node 1 is the server.
    const auto stream = TsharkFollowTcp(path, 0);
    EXPECT_EQ(stream.fromNode0, "question");
    EXPECT_EQ(stream.fromNode1, "answer");
}

// One wrong command line: its arguments and the text stderr must contain. `name` becomes the
// test's name through PrintTo and the name generator below.
struct UsageCase {
    const char* name;
    std::vector<std::string> arguments;
    const char* message;
};

void PrintTo(const UsageCase& c, std::ostream* os) { *os << c.name; }

class TcpUsage : public testing::TestWithParam<UsageCase> {};

TEST_P(TcpUsage, IsRefusedWithStatus2AndSaysWhy)
{
    CliProcess cli(GetParam().arguments);
    // Status 2 marks a rejected command line, unlike the status 1 the tests above get for failures
    // at run time.
    EXPECT_EQ(cli.WaitForExit(EndLimit), 2);
    EXPECT_NE(cli.Stderr().find(GetParam().message), std::string::npos) << cli.Stderr();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TcpUsage,
    testing::Values(UsageCase{"ClientWithoutServer", {"tcp-client"}, "tcp-client needs --to HOST:PORT"},
                    UsageCase{"ToClientWithoutPort", {"tcp-server", "--to-client", "127.0.0.1"}, "is not ADDR:PORT"},
                    UsageCase{"NoClientsAllowed", {"tcp-server", "--max-clients", "0"}, "is not a number from 1"},
                    UsageCase{"ServerOptionOnClient", {"tcp-client", "-t", "127.0.0.1:1", "--bind", "127.0.0.1"},
                              "unknown or ambiguous option --bind"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace tembrel::test

// The TCP server port on real sockets of 127.0.0.1: many clients at once, each client's
// messages with its address, sends to all or to one, the client limit, a client that stops
// reading while the others go on, and the recording followed by tshark per connection.
#include "engine/connection_board.h"
#include "engine/display_code_page.h"
#include "fixtures/capture_files.h"
#include "fixtures/tcp_peer.h"
#include "res/string_table.h"
#include "tcp_port_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace tembrel {
namespace {

using namespace std::chrono_literals;
using test::HexText;
using test::LineBytes;
using test::PortUnderTest;
using test::TcpPeer;

// Loads the resource string with this id and converts it to the display code page, the encoding in
// which every lookup in the window's text below is made.
std::string Gbk(int stringId) { return ToDisplayCodePage(LoadResourceString(stringId)); }

// Holds one TCP server port under test and the client sockets the test opens against it. Start
// must come before Connect, because Connect dials the listen port that Start chooses.
class ServerPort : public ::testing::Test {
protected:
    // Picks a closed TCP port, sets every display option through ShowEverything (passing `sender`
    // on), and starts the port. It then serves the port until the board reports Listening. An
    // ASSERT inside this helper returns only from the helper.
    void Start(int maxClients = DefaultMaxClients, bool sender = false)
    {
        listenPort = test::ClosedTcpPort();
        test::ShowEverything(port->engine, sender);
        port->Start(test::TcpServerSettings(listenPort, maxClients));
        ASSERT_TRUE(port->ServeUntil([&] { return Status().phase == ConnectionPhase::Listening; }));
    }
    // Connects `count` clients and waits until the port has them all.
    void Connect(std::size_t count)
    {
        // The wait is measured from the count before these connects, so Connect can be called
        // again later to add clients on top of those already admitted.
        const std::size_t before = Status().clients;
        for (std::size_t i = 0; i < count; ++i) {
            // emplace_back may reallocate `clients`, so references into it are taken only after
            // the last Connect, as in the stalled-client test.
            clients.emplace_back();
            ASSERT_TRUE(clients.back().Connect(listenPort));
        }
        // If the wait times out, the failure message shows how many clients the port saw.
        ASSERT_TRUE(port->ServeUntil([&] { return Status().clients == before + count; })) << Status().clients;
    }
    ConnectionStatus Status() const { return port->engine.Connections().Status(); }
    std::string Text() const { return port->window.Text(); }
    std::string ClientName(const TcpPeer& client) const
    {
        return "127.0.0.1:" + std::to_string(client.LocalPort());
    }

    std::uint16_t listenPort = 0;
    std::vector<TcpPeer> clients;
    // Built with the fixture so a test can start a capture on its engine before Start. It is held
    // by pointer so the recording test can destroy it early with reset.
    std::unique_ptr<PortUnderTest> port = std::make_unique<PortUnderTest>(PortKind::TcpServer);
};

TEST_F(ServerPort, AHundredClientsAtOnceEachShownWithItsAddressSentToAllAndToOne)
{
    // `sender` is true in this test, where the "(from:address)" tags are checked below.
    Start(DefaultMaxClients, true);
    Connect(100);
    for (std::size_t i = 0; i < clients.size(); ++i)
        clients[i].Send("client " + std::to_string(i));
    // The test waits up to 10 s for 100 received messages, one for each client's single send.
    ASSERT_TRUE(port->ServeUntil([&] { return port->engine.Counters().Read().received == 100; }, 10s));
    // Samples clients 0, 33, 66 and 99 rather than checking all hundred.
    for (std::size_t i = 0; i < clients.size(); i += 33)
        EXPECT_TRUE(port->TextContains("(from:" + ClientName(clients[i]) + ")" + HexText("client " + std::to_string(i))))
            << Text();

    // With no target chosen, a quick send reaches every client, and each reads exactly its six
    // bytes.
    ASSERT_TRUE(test::QuickSendStep(*port, TextFormat::Ascii, "to all"));
    for (auto& client : clients)
        ASSERT_EQ(client.Read(6), "to all");

    // One chosen client gets the next; a send to all after it shows that nobody else did.
    const auto chosen = port->engine.Connections().Clients().at(42);
    port->engine.Connections().SetSendTarget(chosen);
    ASSERT_TRUE(test::QuickSendStep(*port, TextFormat::Ascii, "only you"));
    // nullopt returns the port to sending to every client.
    port->engine.Connections().SetSendTarget(std::nullopt);
    ASSERT_TRUE(test::QuickSendStep(*port, TextFormat::Ascii, "again"));
    for (auto& client : clients) {
        // sin_port is in network byte order, so it goes through ntohs before it is compared with a
        // local port.
        const bool isChosen = client.LocalPort() == ntohs(chosen.sin_port);
        // The chosen client reads 8 + 5 = 13 bytes, "only you" followed by "again". Every other
        // client reads only the 5 bytes of "again".
        EXPECT_EQ(client.Read(isChosen ? 13 : 5), isChosen ? "only youagain" : "again");
    }
    // 201 sent is 100 copies of "to all", plus 1 of "only you", plus 100 of "again": one count per
    // client reached.
    ASSERT_TRUE(port->ServeUntil([&] { return port->engine.Counters().Read().sent == 201; }));
    ASSERT_TRUE(port->ServeUntil([&] { return test::CountsBalance(port->engine.Counters().Read()); }));
    EXPECT_EQ(port->engine.Counters().Read().droppedUnsent, 0u);
}

TEST_F(ServerPort, ConnectsAndEndsAreLinesOfTheirOwnAndASendToNobodyIsCounted)
{
    Start();
    // No client is connected yet, so the send reaches nobody and is counted in droppedUnsent.
    ASSERT_TRUE(test::QuickSendStep(*port, TextFormat::Ascii, "nobody"));
    EXPECT_EQ(port->engine.Counters().Read().droppedUnsent, 1u);

    Connect(2);
    const std::string first = ClientName(clients[0]);
    const std::string second = ClientName(clients[1]);
    EXPECT_TRUE(port->TextContains(ToDisplayCodePage("客户端 " + first + " 已连接")));
    // Close ends the first connection in an orderly way and Reset aborts the second, so the two
    // disconnect lines carry different reasons.
    clients[0].Close();
    clients[1].Reset();
    EXPECT_TRUE(port->TextContains(ToDisplayCodePage("客户端 " + first + " 已断开：对方已关闭连接")));
    EXPECT_TRUE(port->TextContains(ToDisplayCodePage("客户端 " + second + " 已断开：连接被对方重置")));
    EXPECT_TRUE(port->ServeUntil([&] { return Status().clients == 0; }));
    EXPECT_TRUE(port->engine.Connections().Clients().empty());
    // Lines, not messages.
    PortCounts expected;
    expected.droppedUnsent = 1;
    EXPECT_EQ(port->engine.Counters().Read(), expected);
}

TEST_F(ServerPort, AClientBeyondTheLimitIsRefusedClearlyAndTheOthersStay)
{
    // The limit is three clients.
    Start(3);
    Connect(3);
    TcpPeer extra;
    ASSERT_TRUE(extra.Connect(listenPort)); // the system completes it; the port refuses it
    // The extra client sees its connection ended by the server.
    EXPECT_TRUE(extra.WaitForEnd());
    EXPECT_TRUE(port->ServeUntil([&] { return Status().clientsRefused == 1; }));
    EXPECT_TRUE(port->TextContains(ToDisplayCodePage("已拒绝客户端 " + ClientName(extra))));
    // The refused client is counted on its own, and the three admitted clients remain.
    EXPECT_EQ(Status().clients, 3u);

    clients[0].Close();
    ASSERT_TRUE(port->ServeUntil([&] { return Status().clients == 2; }));
    // After one client leaves, 2 of 3 places are in use, so a new connection is admitted again.
    Connect(1); // room again
}

TEST_F(ServerPort, AClientThatStopsReadingIsCutOffWhileTheOthersGoOn)
{
    Start();
    Connect(2);
    TcpPeer& stalled = clients[0];
    TcpPeer& reader = clients[1];
    // A small receive buffer on the client that never reads makes the server's unsent data back up
    // quickly.
    stalled.ShrinkReceiveBuffer();
    const std::string block(1500, 'x');
    std::size_t read = 0;
    std::size_t blocks = 0;
    // Sends to both until the one that reads nothing is cut off; the other keeps up.
    ASSERT_TRUE(port->ServeUntil([&] {
        // Each pass sends one 1500-byte block to both clients, counting it only if the step
        // succeeds. It drains up to one block from the reader with a 1 s limit so the reader never
        // backs up.
        blocks += test::QuickSendStep(*port, TextFormat::Ascii, block) ? 1 : 0;
        read += reader.Read(block.size(), 1s).size();
        return Status().clientsStalled == 1;
    }, 30s));
    // Only the reader remains.
    EXPECT_EQ(Status().clients, 1u);
    EXPECT_TRUE(stalled.WaitForEnd());
    EXPECT_TRUE(port->TextContains(Gbk(ids::IDS_TCP_REASON_STALLED)));
    // What it did not take is shown as on a stalled line.
    EXPECT_NE(Text().find(ToDisplayCodePage("字节未发出")), std::string::npos);

    ASSERT_TRUE(test::QuickSendStep(*port, TextFormat::Ascii, "still here"));
    // Still pending for the reader are blocks × 1500 bytes minus what it has read, plus the 10
    // bytes of "still here". For example, 40 blocks with 59000 bytes read leaves 1000 + 10 = 1010.
    // Ending in "still here" shows the reader lost nothing.
    const std::string rest = reader.Read(blocks * block.size() - read + 10);
    EXPECT_EQ(rest.substr(rest.size() - 10), "still here");
}

TEST_F(ServerPort, TheRecordingGivesTsharkEveryByteOfEachConnection)
{
    const test::ScratchFolder folder;
    const std::string path = folder.File("server.pcapng");
    // The capture starts before the port, so the recording covers every connection from its start.
    port->engine.StartCapture(path, CaptureFormat::Pcapng);
    Start();
    Connect(3);
    std::vector<std::string> names;
    for (const auto& client : clients)
        names.push_back(ClientName(client));
    // AllByteValues gives 256 bytes, as Read(256) confirms below. Each client appends its index
    // digit, making 257 bytes.
    const std::string all = test::AllByteValues();
    for (std::size_t i = 0; i < clients.size(); ++i)
        clients[i].Send(all + std::to_string(i));
    // LineBytes collects the bytes shown on received lines, marked '<': 3 clients × 257 bytes =
    // 771.
    ASSERT_TRUE(port->ServeUntil([&] { return LineBytes(Text(), '<').size() == 3 * 257; }));
    // The 256 bytes are sent as hex text so that every byte value, including zero and line
    // endings, goes out as given.
    ASSERT_TRUE(test::QuickSendStep(*port, TextFormat::Hex, HexText(all)));
    for (auto& client : clients)
        ASSERT_EQ(client.Read(256), all);
    // Resetting one connection means one followed stream ends in a reset rather than a close.
    clients[1].Reset();
    ASSERT_TRUE(port->ServeUntil([&] { return Status().clients == 2; }));
    ASSERT_TRUE(port->Close());
    port.reset(); // the engine's end waits for the file to be complete

    // Stream i is compared with clients[i], which relies on the connections being opened one after
    // another by Connect.
    for (int stream = 0; stream < 3; ++stream) {
        const auto followed = test::TsharkFollowTcp(path, stream);
        const std::size_t i = static_cast<std::size_t>(stream);
        // node0 is the client side of each stream and node1 the server's listen address.
        EXPECT_EQ(followed.node0, names[i]) << stream;
        EXPECT_EQ(followed.node1, "127.0.0.1:" + std::to_string(listenPort));
        EXPECT_EQ(followed.fromNode0, all + std::to_string(i));
        EXPECT_EQ(followed.fromNode1, all);
    }
}

} // namespace
} // namespace tembrel

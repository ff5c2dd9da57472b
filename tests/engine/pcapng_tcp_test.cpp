// The packets of a recorded TCP connection, read back by tshark: handshakes, sequence and
// acknowledgement numbers that follow the bytes, ends, checksums.
#include "engine/message_record.h"
#include "engine/pcapng_format.h"
#include "engine/pcapng_tcp.h"
#include "fixtures/capture_files.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fstream>
#include <string>
#include <vector>

namespace tembrel {
namespace {

// Builds an IPv4 address; htons puts the port in network byte order.
sockaddr_in Address(const char* dotted, std::uint16_t port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    inet_pton(AF_INET, dotted, &address.sin_addr);
    return address;
}

// Every byte value from 0 to 255 appears once, so the followed stream must carry zero and high
// bytes unchanged.
std::string AllByteValues()
{
    std::string bytes;
    for (int i = 0; i < 256; ++i)
        bytes += static_cast<char>(i);
    return bytes;
}

// Writes a capture of a TCP port whose local end is `local`, entry by entry.
class TcpRecording {
public:
    // The capture starts with a file header for an IPv4 link and the interface name given here,
    // and entries are appended to the same string.
    explicit TcpRecording(sockaddr_in local) : local_(local), file_(PcapngFileHeader({LinkTypeIpv4, "tcp:127.0.0.1:7000"})) {}

    // Each event is stamped 1000 µs after the previous one. Outbound entries go from the local end
    // to the peer, and inbound ones the other way. One builder serves every event, so whatever it
    // keeps per connection carries over between appends. The byte pointer refers to the caller's
    // string, which lives through the Append call.
    void Event(RecordType type, const sockaddr_in& peer, CaptureDirection direction, const std::string& bytes = {})
    {
        CaptureEntry entry;
        entry.message.arrivalMicros = micros_ += 1000;
        entry.direction = direction;
        const bool outbound = direction == CaptureDirection::Outbound;
        entry.message.sender = outbound ? local_ : peer;
        entry.destination = outbound ? peer : local_;
        entry.message.type = static_cast<std::uint8_t>(type);
        entry.message.length = static_cast<std::uint16_t>(bytes.size());
        entry.originalLength = static_cast<std::uint32_t>(bytes.size());
        entry.bytes = reinterpret_cast<const std::uint8_t*>(bytes.data());
        builder_.Append(file_, entry, identification_);
    }
    void Received(const sockaddr_in& peer, const std::string& bytes)
    {
        Event(RecordType::Received, peer, CaptureDirection::Inbound, bytes);
    }
    void Sent(const sockaddr_in& peer, const std::string& bytes)
    {
        Event(RecordType::Sent, peer, CaptureDirection::Outbound, bytes);
    }

    std::string Save(const test::ScratchFolder& folder) const
    {
        const std::string path = folder.File("tcp.pcapng");
        // The whole capture is written at once in binary mode.
        std::ofstream(path, std::ios::binary) << file_;
        return path;
    }

private:
    sockaddr_in local_;
    std::string file_;
    TcpPacketBuilder builder_;
    std::uint16_t identification_ = 0;
    std::int64_t micros_ = 1'700'000'000'000'000;
};

// Two connections to port 502 are interleaved. Each followed stream must hold its own bytes, in
// order, from each side, and the opening, closing and reset events become packets.
TEST(TcpCapture, TsharkFollowsEveryByteOfEachDirectionOfInterleavedConnections)
{
    const sockaddr_in server = Address("127.0.0.1", 502);
    const sockaddr_in first = Address("127.0.0.1", 40001);
    const sockaddr_in second = Address("10.1.2.3", 40002); // an address in a file only
    const std::string all = AllByteValues();
    TcpRecording recording(server);
    recording.Event(RecordType::ConnectionOpened, first, CaptureDirection::Inbound);
    recording.Received(first, all);
    recording.Event(RecordType::ConnectionOpened, second, CaptureDirection::Inbound);
    recording.Sent(first, "to first");
    recording.Received(second, "from second");
    recording.Sent(second, std::string(1600, 'z'));
    recording.Received(first, all);
    recording.Event(RecordType::ConnectionClosed, first, CaptureDirection::Inbound);
    recording.Event(RecordType::ConnectionReset, second, CaptureDirection::Outbound);

    const test::ScratchFolder folder;
    const std::string path = recording.Save(folder);
    const auto one = test::TsharkFollowTcp(path, 0);
    EXPECT_EQ(one.node0, "127.0.0.1:40001");
    EXPECT_EQ(one.node1, "127.0.0.1:502");
    EXPECT_EQ(one.fromNode0, all + all);
    EXPECT_EQ(one.fromNode1, "to first");
    const auto two = test::TsharkFollowTcp(path, 1);
    EXPECT_EQ(two.node0, "10.1.2.3:40002");
    EXPECT_EQ(two.fromNode0, "from second");
    EXPECT_EQ(two.fromNode1, std::string(1600, 'z'));

    // Checksums right, no analysis warning (lost segment, unseen ACK, retransmission).
    const auto rows = test::TsharkFields(path, {"tcp.flags.str", "tcp.checksum.status", "tcp.analysis.flags", "tcp.stream"});
    std::vector<std::string> flags;
    for (const auto& row : rows) {
        ASSERT_EQ(row.size(), 4u);
        EXPECT_EQ(row[1], "2") << "checksum not good"; // 2: good
        EXPECT_EQ(row[2], "") << "analysis flagged packet " << flags.size() + 1;
        // Only the first connection's flags are gathered.
        if (row[3] == "0")
            flags.push_back(row[0]);
    }
    // Stream 0 reads as SYN, SYN-ACK and ACK, then three ACK-PSH segments for the two receives and
    // the send. After that come a FIN-ACK each way for the close and a final ACK.
    const std::vector<std::string> expected = {"··········S·", "·······A··S·", "·······A····", "·······AP···",
                                               "·······AP···", "·······AP···", "·······A···F", "·······A···F",
                                               "·······A····"};
    EXPECT_EQ(flags, expected);
}

TEST(TcpCapture, BytesOfAConnectionOpenedBeforeTheRecordingGetAHandshakeOfTheirOwn)
{
    const sockaddr_in local = Address("127.0.0.1", 40000);
    const sockaddr_in server = Address("127.0.0.1", 7000);
    // No ConnectionOpened precedes the first bytes, yet tshark follows them as a stream of their
    // own; after the close, opening again starts stream 1.
    TcpRecording recording(local);
    recording.Sent(server, "abc");
    recording.Received(server, "defg");
    recording.Event(RecordType::ConnectionClosed, server, CaptureDirection::Inbound);
    recording.Event(RecordType::ConnectionOpened, server, CaptureDirection::Outbound);
    recording.Sent(server, "again");

    const test::ScratchFolder folder;
    const std::string path = recording.Save(folder);
    const auto before = test::TsharkFollowTcp(path, 0);
    EXPECT_EQ(before.node0, "127.0.0.1:40000");
    EXPECT_EQ(before.fromNode0, "abc");
    EXPECT_EQ(before.fromNode1, "defg");
    EXPECT_EQ(test::TsharkFollowTcp(path, 1).fromNode0, "again");
}

TEST(TcpCapture, ChecksumOfAKnownSegment)
{
    // A SYN from 10.0.0.1:1234 to 10.0.0.2:80, seq 1, window 65535, summed by hand.
    const std::uint8_t header[20] = {0x04, 0xd2, 0x00, 0x50, 0, 0, 0, 1, 0, 0, 0, 0, 0x50, 0x02, 0xff, 0xff, 0, 0, 0, 0};
    // The pseudo-header words 0a00 0001 0a00 0002 0006 0014 plus the header words 04d2 0050 0000
    // 0001 0000 0000 5002 ffff (checksum and urgent fields zero) sum to 0x16941. Folding the carry
    // gives 0x6942, whose complement is 0x96bd.
    EXPECT_EQ(TcpChecksum(Address("10.0.0.1", 1234), Address("10.0.0.2", 80), header, {}), 0x96bd);
}

} // namespace
} // namespace tembrel

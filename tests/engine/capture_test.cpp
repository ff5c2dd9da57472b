// Recording every message of a port: the ring between worker and writer, pcapng files read
// back by tshark, and text logs, through real sockets on 127.0.0.1 and a pseudo-terminal pair.
#include "engine/capture_closer.h"
#include "engine/capture_ring.h"
#include "engine/capture_writer.h"
#include "engine/pcapng_format.h"
#include "fixtures/capture_files.h"
#include "fixtures/pty_pair.h"
#include "fixtures/udp_socket.h"
#include "port_under_test.h"
#include "transport/serial_line.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace tembrel {
namespace {

using test::FreeUdpPort;
using test::LoopbackUdpSocket;
using test::UdpPortBound;

// A payload that names its place in a burst: "#<index>" padded with a repeated letter.
std::string Numbered(std::size_t index, std::size_t length)
{
    // The payload starts as "#" plus the index and is padded with the index's letter, then cut to
    // `length`. For example, Numbered(3, 5) gives "#3ddd", and Numbered(12, 1) gives "#" because
    // the prefix itself is cut. Numbered(0, 0) gives "".
    std::string payload = "#" + std::to_string(index);
    payload.resize(std::max(length, payload.size()), static_cast<char>('a' + index % 26));
    return payload.substr(0, length);
}

// The entry points into `bytes` rather than owning a copy, so the string must outlive every use of
// the entry. Both length fields are the full size.
CaptureEntry EntryOf(const std::string& bytes, std::int64_t micros)
{
    CaptureEntry entry;
    entry.message.arrivalMicros = micros;
    entry.message.length = static_cast<std::uint16_t>(bytes.size());
    entry.originalLength = static_cast<std::uint32_t>(bytes.size());
    entry.bytes = reinterpret_cast<const std::uint8_t*>(bytes.data());
    return entry;
}

std::string PayloadOf(const CaptureEntry& entry)
{
    // Reads message.length bytes, which is the recorded length and not originalLength.
    return {reinterpret_cast<const char*>(entry.bytes), entry.message.length};
}

// A small ring, and one large enough to give the memory of what was read back to the system.
class CaptureRingSizes : public testing::TestWithParam<std::size_t> {};

TEST_P(CaptureRingSizes, EntriesComeOutWholeAndInOrderAcrossManyWraps)
{
    CaptureRing ring(GetParam());
    // The lengths cycle from empty up to 1600 bytes, so some entries are a large part of the
    // 4096-byte ring.
    const std::vector<std::size_t> lengths = {0, 1, 7, 32, 333, 1600};
    std::vector<std::string> put;
    std::vector<std::string> got;
    const auto drain = [&] {
        ring.Drain([&](const CaptureEntry& e) {
            got.push_back(PayloadOf(e));
            // arrivalMicros carries the entry's place in the sequence, so the n-th entry drained
            // must have the value n-1. This checks the order as well as the bytes.
            EXPECT_EQ(e.message.arrivalMicros, static_cast<std::int64_t>(got.size() - 1));
        });
    };
    std::size_t bytesPut = 0;
    // Each entry is counted as its size plus 64, so the loop ends after roughly six capacities'
    // worth of entries and the ring wraps many times.
    for (std::size_t i = 0; bytesPut < 6 * ring.Capacity(); ++i) {
        const std::string bytes = Numbered(i, lengths[i % lengths.size()]);
        // A refused Put is retried once after a full drain. A second refusal would mean an entry
        // fits in no state of the ring.
        if (!ring.Put(EntryOf(bytes, static_cast<std::int64_t>(put.size())))) {
            drain();
            ASSERT_TRUE(ring.Put(EntryOf(bytes, static_cast<std::int64_t>(put.size())))) << "an empty ring takes it";
        }
        put.push_back(bytes);
        bytesPut += bytes.size() + 64;
        // The ring is also drained every seventh entry, so draining happens at many different fill
        // levels and not only when the ring is full.
        if (i % 7 == 0)
            drain();
    }
    drain();
    EXPECT_TRUE(ring.Empty());
    EXPECT_EQ(got, put);
}

// The producer writes while the consumer reads and gives pages back: no entry may come out
// changed, which a page given back while the producer wrote into it would do.
TEST_P(CaptureRingSizes, ProducerAndConsumerThreadsPassEveryEntryIntact)
{
    CaptureRing ring(GetParam());
    // With 100000 entries of 24 to 223 bytes, both ring sizes wrap many times while the producer
    // runs.
    constexpr std::size_t Count = 100000;
    // A shared 60-second deadline. The producer gives up on a ring that stays full, and the
    // consumer stops waiting, so the join below cannot hang.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    const auto late = [&] { return std::chrono::steady_clock::now() >= deadline; };
    // Each side yields while it waits for the other: on a busy machine a spinning side would
    // take the time the other needs.
    std::thread producer([&] {
        for (std::size_t i = 0; i < Count; ++i) {
            const std::string bytes = Numbered(i, 24 + i % 200);
            while (!ring.Put(EntryOf(bytes, static_cast<std::int64_t>(i)))) {
                if (late())
                    return;
                std::this_thread::yield();
            }
        }
    });
    std::size_t next = 0;
    std::size_t damaged = 0;
    // Checks each entry against the value it must have at its place, and counts every mismatch
    // instead of stopping at the first.
    while (next < Count && !late()) {
        const std::size_t drained = ring.Drain([&](const CaptureEntry& e) {
            const std::string expected = Numbered(next, 24 + next % 200);
            if (e.message.arrivalMicros != static_cast<std::int64_t>(next) || PayloadOf(e) != expected)
                ++damaged;
            ++next;
        });
        if (drained == 0)
            std::this_thread::yield();
    }
    producer.join();
    // Reaching Count shows nothing was lost. A shortfall means the deadline ended the run.
    EXPECT_EQ(next, Count);
    EXPECT_EQ(damaged, 0u);
}

INSTANTIATE_TEST_SUITE_P(CaptureRing, CaptureRingSizes, testing::Values(std::size_t{4096}, std::size_t{256} << 10));

TEST(CaptureRing, AFullRingRefusesWholeEntriesAndTakesAgainOnceDrained)
{
    // A 1024-byte ring filled with 100-byte entries until Put refuses one.
    CaptureRing ring(1024);
    const std::string bytes(100, 'r');
    std::size_t taken = 0;
    while (ring.Put(EntryOf(bytes, 0)))
        ++taken;
    EXPECT_GT(taken, 0u);
    // The entries that fit carry fewer payload bytes than the capacity, so each entry takes more
    // room than its payload.
    EXPECT_LT(taken * bytes.size(), ring.Capacity());
    // Drain returns how many entries it handed out, and this must equal every entry that was
    // taken. After the drain, the ring accepts an entry again.
    EXPECT_EQ(ring.Drain([](const CaptureEntry& e) { EXPECT_EQ(e.message.length, 100u); }), taken);
    EXPECT_TRUE(ring.Put(EntryOf(bytes, 0)));
}

TEST(Pcapng, Ipv4HeaderChecksumOfAKnownHeader)
{
    // A header from a real capture, checksum 0xb861.
    const std::uint8_t header[20] = {0x45, 0x00, 0x00, 0x73, 0x00, 0x00, 0x40, 0x00, 0x40, 0x11,
                                     0xb8, 0x61, 0xc0, 0xa8, 0x00, 0x01, 0xc0, 0xa8, 0x00, 0xc7};
    // The expected value is the one the comment above gives for this header.
    EXPECT_EQ(Ipv4HeaderChecksum(header, sizeof header), 0xb861);
}

// A writer whose ring is far too small for what one burst puts in: what does not fit is
// counted, never lost without a trace, told once, and the file holds exactly what was
// counted. Its closing statistics say what it took, lost, and what the kernel lost meanwhile.
TEST(CaptureWriterLoss, WhatTheRingCannotTakeIsCountedAndTheFileHoldsTheRest)
{
    test::ScratchFolder folder;
    const std::string path = folder.File("small.pcapng");
    auto counters = std::make_shared<PortCounters>();
    // Kernel drops counted before the writer starts must not show in the file's statistics.
    PortCounters::Add(counters->droppedKernel, 5); // before the recording: not its own
    constexpr std::uint64_t Put = 2000;
    std::vector<int> told;
    {
        CaptureOptions options;
        options.portKind = PortKind::Serial1;
        options.interface = {LinkTypeUser0, "serial:test"};
        // A 2048-byte ring cannot hold a burst of 2000 entries of 64 bytes, so some are refused
        // while the writer drains.
        options.ringBytes = 2048;
        options.firstLoss = [&](int writeError) { told.push_back(writeError); };
        CaptureWriter writer(path, options, counters);
        const std::string bytes(64, 'w');
        for (std::uint64_t i = 0; i < Put; ++i)
            writer.Put(EntryOf(bytes, 1'700'000'000'000'000 + static_cast<std::int64_t>(i)));
        // These 7 kernel drops happen while the recording runs, so they are the only ones its
        // statistics report.
        PortCounters::Add(counters->droppedKernel, 7);
    }
    const PortCounts c = counters->Read();
    // Every Put ends up either captured or counted as dropped, and never neither.
    EXPECT_EQ(c.captured + c.droppedCapture, Put);
    EXPECT_GT(c.droppedCapture, 0u);
    // firstLoss is called once for the whole burst, and a full ring reports write error 0.
    EXPECT_EQ(told, std::vector<int>{0}) << "once, for a full ring";
    // tshark reads back exactly as many frames as were counted as captured.
    EXPECT_EQ(test::TsharkFields(path, {"frame.number"}).size(), c.captured);
    const auto statistics = test::LastStatisticsOptions(path);
    ASSERT_TRUE(statistics.has_value());
    // The received count is every Put, including the dropped ones. The kernel figure is 7, not 12,
    // and the drop figure is the writer's own.
    EXPECT_EQ(*statistics, (std::map<std::uint16_t, std::uint64_t>{{4, Put}, {5, 7}, {7, c.droppedCapture}}))
        << "isb_ifrecv, isb_ifdrop, isb_osdrop";
}

// The threads of this process.
std::set<std::string> Tasks()
{
    // Each entry under /proc/self/task is one thread, named by its id.
    std::set<std::string> tasks;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
        tasks.insert(entry.path().filename().string());
    return tasks;
}

// How often thread `task` of this process has gone to sleep so far. Being preempted on a busy
// machine is not waking, so involuntary switches do not count.
std::uint64_t SwitchesOf(const std::string& task)
{
    std::ifstream status("/proc/self/task/" + task + "/status");
    constexpr std::string_view Voluntary = "voluntary_ctxt_switches:";
    // Parses the number after the label. It gives 0 if the status file cannot be read or lacks the
    // line.
    for (std::string line; std::getline(status, line);)
        if (line.starts_with(Voluntary))
            return std::stoull(line.substr(Voluntary.size()));
    return 0;
}

// A recording that nothing comes to leaves its writer asleep, however long: an idle
// recording port costs no more than an idle port. A message still reaches the file at once.
TEST(CaptureWriterIdle, TheWriterSleepsUntilAMessageComes)
{
    test::ScratchFolder folder;
    const std::string path = folder.File("idle.pcapng");
    auto counters = std::make_shared<PortCounters>();
    const std::set<std::string> before = Tasks();
    CaptureOptions options;
    options.interface = {LinkTypeUser0, "serial:test"};
    CaptureWriter writer(path, options, counters);
    std::vector<std::string> started;
    // Both sets are sorted, as set_difference needs. What remains are the threads started since
    // `before`.
    std::ranges::set_difference(Tasks(), before, std::back_inserter(started));
    ASSERT_EQ(started.size(), 1u) << "the writer's thread";
    const std::string bytes = "idle";
    writer.Put(EntryOf(bytes, 1'700'000'000'000'000));
    // The first message must reach the file before the watch begins, so the writer is idle when it
    // starts.
    ASSERT_TRUE(test::WaitUntil([&] { return counters->Read().captured == 1; }));

    const std::uint64_t switches = SwitchesOf(started.front());
    std::this_thread::sleep_for(std::chrono::milliseconds(300)); // the span watched, not a wait for anything
    // One sleep is allowed, for the writer settling after the first message. Any more would mean
    // it woke with nothing to do.
    EXPECT_LE(SwitchesOf(started.front()) - switches, 1u) << "woke while nothing came";

    // The writer is still asleep here, yet a new message gets recorded.
    writer.Put(EntryOf(bytes, 1'700'000'000'000'001));
    EXPECT_TRUE(test::WaitUntil([&] { return counters->Read().captured == 2; }));
}

TEST(CaptureWriterOpen, AFileThatCannotBeCreatedSaysWhy)
{
    try {
        // The folder does not exist, so the constructor must throw. Reaching FAIL means a writer
        // was made.
        CaptureWriter writer("/nonexistent-folder/x.pcapng", {}, std::make_shared<PortCounters>());
        FAIL() << "created";
    } catch (const CaptureFileError& e) {
        // The error carries the errno of the failed create, and its message names the path.
        EXPECT_EQ(e.errorCode, ENOENT);
        EXPECT_NE(std::string(e.what()).find("/nonexistent-folder/x.pcapng"), std::string::npos);
    }
}

// Writers handed over from several threads at once, each with messages still in its ring:
// when the closer ends, every file holds all of its messages.
TEST(CaptureCloser, EveryWriterHandedOverIsCompleteWhenTheCloserEnds)
{
    test::ScratchFolder folder;
    auto counters = std::make_shared<PortCounters>();
    constexpr std::size_t Writers = 4;
    constexpr std::uint64_t PerWriter = 300;
    {
        CaptureCloser closer;
        std::vector<std::thread> handing;
        for (std::size_t w = 0; w < Writers; ++w) {
            // Each thread builds its own writer, fills its ring, and hands the writer to the
            // shared closer while the other threads do the same.
            handing.emplace_back([&, w] {
                CaptureOptions options;
                options.portKind = PortKind::Serial1;
                options.interface = {LinkTypeUser0, "serial:test"};
        options.interface = {LinkTypeUser0, "serial:test"};
                // 300 entries of 48 bytes fit in 64 KiB, so the writers refuse none, as the zero
                // drop count below requires.
                options.ringBytes = 64u << 10;
                auto writer = std::make_unique<CaptureWriter>(folder.File(std::to_string(w) + ".pcapng"), options,
                                                              counters);
                for (std::uint64_t i = 0; i < PerWriter; ++i)
                    writer->Put(EntryOf(Numbered(i, 48), 1'700'000'000'000'000 + static_cast<std::int64_t>(i)));
                closer.Close(std::move(writer));
            });
        }
        for (std::thread& thread : handing)
            thread.join();
    }
    const PortCounts c = counters->Read();
    // All four writers share one counter block, so its total is 4 × 300 = 1200.
    EXPECT_EQ(c.captured, Writers * PerWriter);
    EXPECT_EQ(c.droppedCapture, 0u);
    for (std::size_t w = 0; w < Writers; ++w)
        EXPECT_EQ(test::TsharkFields(folder.File(std::to_string(w) + ".pcapng"), {"frame.number"}).size(), PerWriter);
}

PortSettings ReceiveOn(std::uint16_t port)
{
    // Only the receive port is set. Every other setting keeps its default.
    PortSettings settings;
    settings.receivePort = port;
    return settings;
}

std::int64_t NowMicros()
{
    using namespace std::chrono;
    // Wall-clock time in µs, on the same scale as the frame.time_epoch values tshark reports.
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

// Sends `payloads` to the port, a few at a time, each group once the port has taken in the
// one before: the kernel never has to drop, so the file must hold every one.
void SendPaced(test::PortUnderTest& port, LoopbackUdpSocket& peer, std::uint16_t to,
               const std::vector<std::string>& payloads)
{
    // Waits after every 16th datagram and after the last. For 140 payloads, that is at 16, 32, …,
    // 128 and 140.
    constexpr std::size_t Group = 16;
    // The count is taken relative to `before`, so traffic received earlier on the port does not
    // satisfy the wait.
    const std::uint64_t before = port.engine.Counters().Read().received;
    for (std::size_t i = 0; i < payloads.size(); ++i) {
        peer.SendTo(payloads[i], to);
        if ((i + 1) % Group == 0 || i + 1 == payloads.size()) {
            // Serves the port until it has received every datagram sent so far, so no more than 16
            // are ever waiting in the kernel.
            ASSERT_TRUE(port.ServeUntil([&] { return port.engine.Counters().Read().received == before + i + 1; }));
        }
    }
}

TEST(UdpCapture, TsharkReadsEveryDatagramWithItsAddressesPortsAndPayloadInOrder)
{
    test::ScratchFolder folder;
    const std::string path = folder.File("receive.pcapng");
    const std::uint16_t localPort = FreeUdpPort();
    LoopbackUdpSocket peer;
    std::vector<std::string> payloads;
    // The lengths include an empty datagram and one byte over MaxPayload. Seven lengths over 140
    // datagrams give each length 20 times.
    const std::vector<std::size_t> lengths = {32, 0, 1, 200, MaxPayload, MaxPayload + 1, 5};
    for (std::size_t i = 0; i < 140; ++i)
        payloads.push_back(Numbered(i, lengths[i % lengths.size()]));
    const std::int64_t started = NowMicros();
    // Kept outside the block so the counts can still be read after the port is destroyed.
    std::shared_ptr<const PortCounters> counters;
    {
        test::PortUnderTest port(PortKind::UdpReceive);
        counters = port.engine.SharedCounters();
        port.Start(ReceiveOn(localPort));
        // The recording starts after the port does.
        port.engine.StartCapture(path, CaptureFormat::Pcapng);
        EXPECT_TRUE(port.engine.Capturing());
        ASSERT_TRUE(test::WaitUntil([&] { return UdpPortBound(localPort); }));
        SendPaced(port, peer, localPort, payloads);
        ASSERT_TRUE(port.Close());
    } // the engine lets go of the recording: the file is complete
    const std::int64_t ended = NowMicros();
    const PortCounts counts = counters->Read();
    // The datagrams over MaxPayload count as captured too, not as dropped.
    EXPECT_EQ(counts.captured, payloads.size());
    EXPECT_EQ(counts.droppedCapture, 0u);

    const auto rows = test::TsharkFields(path, {"ip.src", "udp.srcport", "ip.dst", "udp.dstport", "udp.payload",
                                               "frame.len", "frame.cap_len", "ip.checksum.status",
                                               "frame.packet_flags_direction", "frame.time_epoch"});
    ASSERT_EQ(rows.size(), payloads.size());
    double previous = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE("packet " + std::to_string(i));
        const auto& row = rows[i];
        ASSERT_EQ(row.size(), 10u);
        EXPECT_EQ(row[0], "127.0.0.1");
        EXPECT_EQ(row[1], std::to_string(peer.LocalPort()));
        EXPECT_EQ(row[2], "127.0.0.1");
        EXPECT_EQ(row[3], std::to_string(localPort));
        const std::string& sent = payloads[i];
        // 20 bytes of IPv4 header plus 8 of UDP header. The frame length is built from the full
        // datagram size.
        EXPECT_EQ(row[5], std::to_string(28 + sent.size()));
        // The bytes stored stop at MaxPayload, so the datagram of MaxPayload + 1 is shorter on
        // disk than its frame length.
        EXPECT_EQ(row[6], std::to_string(28 + std::min(sent.size(), MaxPayload)));
        // The payload is compared only for datagrams stored whole.
        if (sent.size() <= MaxPayload) {
            EXPECT_EQ(row[4], test::TsharkHex(sent));
        }
        EXPECT_EQ(row[7], "1") << "header checksum good";
        // Base 0 accepts the number whether tshark prints it in decimal or in hex. Value 1 is
        // inbound, and 2 marks outbound in the tests below.
        EXPECT_EQ(std::stoul(row[8], nullptr, 0), 1u) << "inbound";
        const double stamp = std::stod(row[9]);
        EXPECT_GE(stamp, previous);
        // The stamps must not go backwards, and must fall between the test's start and end times.
        // The ±1 µs allows for rounding through double.
        EXPECT_GE(stamp * 1e6, static_cast<double>(started) - 1);
        EXPECT_LE(stamp * 1e6, static_cast<double>(ended) + 1);
        previous = stamp;
    }
}

// Stopping and starting again while datagrams keep coming: each file holds exactly the
// datagrams of its own recording, the first one complete before the port closes.
TEST(UdpCapture, ARecordingStoppedAndAnotherStartedSplitTheTrafficExactly)
{
    test::ScratchFolder folder;
    const std::string first = folder.File("first.pcapng");
    const std::string second = folder.File("second.pcapng");
    const std::uint16_t localPort = FreeUdpPort();
    LoopbackUdpSocket peer;
    std::vector<std::string> firstPayloads, secondPayloads;
    for (std::size_t i = 0; i < 40; ++i)
        (i < 20 ? firstPayloads : secondPayloads).push_back(Numbered(i, 24));
    test::PortUnderTest port(PortKind::UdpReceive);
    port.Start(ReceiveOn(localPort));
    ASSERT_TRUE(test::WaitUntil([&] { return UdpPortBound(localPort); }));
    port.engine.StartCapture(first, CaptureFormat::Pcapng);
    SendPaced(port, peer, localPort, firstPayloads);
    // Waits until all 20 are captured before stopping, so the first file's content is settled
    // before the stop.
    ASSERT_TRUE(port.ServeUntil([&] { return port.engine.Counters().Read().captured == 20; }));
    port.engine.StopCapture();
    EXPECT_FALSE(port.engine.Capturing());
    EXPECT_EQ(port.engine.CaptureWriteError(), 0);
    // The second recording starts on the same running port. `captured` keeps counting, which is
    // why the next wait is for 40.
    port.engine.StartCapture(second, CaptureFormat::Pcapng);
    SendPaced(port, peer, localPort, secondPayloads);
    ASSERT_TRUE(port.ServeUntil([&] { return port.engine.Counters().Read().captured == 40; }));

    const auto payloadsOf = [](const std::string& path) {
        std::vector<std::string> payloads;
        for (const test::TsharkRow& row : test::TsharkFields(path, {"udp.payload"}))
            payloads.push_back(row.at(0));
        return payloads;
    };
    std::vector<std::string> expected;
    for (const std::string& payload : firstPayloads)
        expected.push_back(test::TsharkHex(payload));
    // The first file is read while the port still runs: stopping alone has completed it.
    EXPECT_EQ(payloadsOf(first), expected);
    ASSERT_TRUE(port.Close());
    expected.clear();
    for (const std::string& payload : secondPayloads)
        expected.push_back(test::TsharkHex(payload));
    EXPECT_EQ(payloadsOf(second), expected);
}

// Whether this process holds `path` open.
bool OpenHere(const std::string& path)
{
    // Both sides are compared in canonical form, because each descriptor link holds a resolved
    // path.
    const std::filesystem::path wanted = std::filesystem::canonical(path);
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code gone; // the descriptor of the listing itself, closed meanwhile
        // A failed read gives an empty path, which never equals `wanted`.
        if (std::filesystem::read_symlink(entry.path(), gone) == wanted)
            return true;
    }
    return false;
}

// A receive or serial port that falls quiet once a recording is stopped: its worker lets go
// of the recording anyway, and the file is closed, complete, while the port runs on.
TEST(QuietPortCapture, AStoppedRecordingClosesItsFileWithoutAnotherMessage)
{
    // The same check for a UDP receive port and a serial port. The pty pair and the UDP peer are
    // made in both passes but used only by their own kind.
    for (const PortKind kind : {PortKind::UdpReceive, PortKind::Serial1}) {
        SCOPED_TRACE(static_cast<int>(kind));
        test::ScratchFolder folder;
        const std::string path = folder.File("quiet.pcapng");
        test::PtyPair pair;
        CSerialLine farEnd;
        const std::uint16_t localPort = FreeUdpPort();
        LoopbackUdpSocket peer;
        test::PortUnderTest port(kind);
        if (kind == PortKind::UdpReceive) {
            port.Start(ReceiveOn(localPort));
            ASSERT_TRUE(test::WaitUntil([&] { return UdpPortBound(localPort); }));
        } else {
            ASSERT_TRUE(farEnd.Open(pair.second(), 9600, 0, 0, 0, 8));
            SerialLineSettings line;
            line.devicePath = pair.first();
            PortSettings settings;
            settings.portKind = kind;
            port.Start(settings, line);
        }
        port.engine.StartCapture(path, CaptureFormat::Pcapng);
        if (kind == PortKind::UdpReceive)
            peer.SendTo("one", localPort);
        else
            farEnd.Write(reinterpret_cast<const std::uint8_t*>("one"), 3);
        // At least one message is recorded and the file is open before the stop.
        ASSERT_TRUE(port.ServeUntil([&] { return port.engine.Counters().Read().captured > 0; }));
        EXPECT_TRUE(OpenHere(path));
        port.engine.StopCapture();
        // No message comes after the stop, yet the port's own serving must close the file within
        // 10 s.
        EXPECT_TRUE(port.ServeUntil([&] { return !OpenHere(path); }, std::chrono::seconds(10)));
        // The closed file holds every message counted as captured.
        EXPECT_EQ(test::TsharkFields(path, {"frame.number"}).size(), port.engine.Counters().Read().captured);
        ASSERT_TRUE(port.Close());
    }
}

TEST(UdpCapture, SentDatagramsAreRecordedOutboundFromThisMachine)
{
    udpSendIndex().ResetForTest();
    test::ScratchFolder folder;
    const std::string path = folder.File("send.pcapng");
    LoopbackUdpSocket peer;
    const std::vector<std::string> texts = {"one", "two", "", "four"};
    PortCounts counts;
    {
        test::PortUnderTest port(PortKind::UdpSend);
        PortSettings settings;
        settings.portKind = PortKind::UdpSend;
        settings.destinationAddress = 0x7F000001;
        settings.destinationPort = peer.LocalPort();
        settings.sendMode = SendMode::SingleStep;
        port.Start(settings);
        port.engine.StartCapture(path, CaptureFormat::Pcapng);
        for (const std::string& text : texts) {
            port.engine.QuickSend(TextFormat::Ascii, text);
            // Each send is awaited at the peer before the next, including the empty datagram.
            ASSERT_EQ(peer.Receive(), text);
        }
        ASSERT_TRUE(port.Close());
        // Read after Close but inside the block, while `port` still exists.
        counts = port.engine.Counters().Read();
    }
    const auto rows = test::TsharkFields(path, {"ip.src", "udp.srcport", "ip.dst", "udp.dstport", "udp.payload",
                                               "frame.packet_flags_direction"});
    ASSERT_EQ(rows.size(), texts.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i][0], "127.0.0.1");
        // The source port is a real bound port, and the same for every row, because all sends go
        // through one socket.
        EXPECT_NE(rows[i][1], "0");
        EXPECT_EQ(rows[i][1], rows[0][1]) << "one socket";
        EXPECT_EQ(rows[i][2], "127.0.0.1");
        EXPECT_EQ(rows[i][3], std::to_string(peer.LocalPort()));
        EXPECT_EQ(rows[i][4], test::TsharkHex(texts[i]));
        EXPECT_EQ(std::stoul(rows[i][5], nullptr, 0), 2u) << "outbound";
    }
    // Each text counts as one send, the empty one included.
    EXPECT_EQ(counts.sent, texts.size());
}

TEST(SerialCapture, BothDirectionsAreRecordedAsRawDataWithTheirDirection)
{
    serialSendIndex().ResetForTest();
    test::ScratchFolder folder;
    const std::string path = folder.File("serial.pcapng");
    test::PtyPair pair;
    CSerialLine farEnd;
    ASSERT_TRUE(farEnd.Open(pair.second(), 9600, 0, 0, 0, 8));
    {
        test::PortUnderTest port(PortKind::Serial1);
        SerialLineSettings line;
        line.devicePath = pair.first();
        line.sendMode = SendMode::SingleStep;
        PortSettings settings;
        settings.portKind = PortKind::Serial1;
        port.Start(settings, line);
        port.engine.StartCapture(path, CaptureFormat::Pcapng);
        const std::string in = "from far";
        farEnd.Write(reinterpret_cast<const std::uint8_t*>(in.data()), static_cast<int>(in.size()));
        ASSERT_TRUE(port.ServeUntil([&] { return port.engine.Counters().Read().received > 0; }));
        port.engine.QuickSend(TextFormat::Ascii, "to far");
        ASSERT_TRUE(port.ServeUntil([&] { return port.engine.Counters().Read().sent == 1; }));
        ASSERT_TRUE(port.Close());
    }
    const auto rows = test::TsharkFields(path, {"frame.encap_type", "data.data", "frame.packet_flags_direction"});
    ASSERT_GE(rows.size(), 2u);
    std::string inbound;
    // Every row but the last is inbound. The serial data may arrive split over several reads, so
    // their payloads are joined before being compared.
    for (std::size_t i = 0; i + 1 < rows.size(); ++i) {
        EXPECT_EQ(std::stoul(rows[i][2], nullptr, 0), 1u);
        inbound += rows[i][1];
    }
    EXPECT_EQ(inbound, test::TsharkHex("from far")) << "a piece per read, together the bytes that came";
    // The last row is the outbound send, recorded with direction 2.
    EXPECT_EQ(rows.back()[1], test::TsharkHex("to far"));
    EXPECT_EQ(std::stoul(rows.back()[2], nullptr, 0), 2u);
}

// Each pcapng file names the program and the port, stamps in µs, and ends with the port's
// counts, as Wireshark writes them.
TEST(PcapngBlocks, TheFileNamesTheProgramAndThePortAndEndsWithItsCounts)
{
    udpSendIndex().ResetForTest();
    const std::uint16_t localPort = FreeUdpPort();
    LoopbackUdpSocket peer;
    test::PtyPair pair;
    CSerialLine farEnd;
    ASSERT_TRUE(farEnd.Open(pair.second(), 9600, 0, 0, 0, 8));
    // One peer and one pty pair serve all three kinds. Each pass builds the settings every kind
    // might need and uses its own file.
    for (const PortKind kind : {PortKind::UdpReceive, PortKind::UdpSend, PortKind::Serial2}) {
        SCOPED_TRACE(static_cast<int>(kind));
        test::ScratchFolder folder;
        const std::string path = folder.File("named.pcapng");
        PortSettings settings = ReceiveOn(localPort);
        settings.portKind = kind;
        settings.destinationAddress = 0x7F000001;
        settings.destinationPort = peer.LocalPort();
        settings.sendMode = SendMode::SingleStep;
        SerialLineSettings line;
        line.devicePath = pair.first();
        line.sendMode = SendMode::SingleStep;
        std::string name;
        PortCounts counts;
        {
            test::PortUnderTest port(kind);
            port.Start(settings, line);
            port.engine.StartCapture(path, CaptureFormat::Pcapng);
            if (kind == PortKind::UdpReceive) {
                // The receive port listens on all addresses, so its name carries 0.0.0.0. A
                // sending port is named by its destination, and a serial port by its device path.
                name = "udp:0.0.0.0:" + std::to_string(localPort);
                ASSERT_TRUE(test::WaitUntil([&] { return UdpPortBound(localPort); }));
                peer.SendTo("one", localPort);
            } else {
                name = kind == PortKind::UdpSend ? "udp:127.0.0.1:" + std::to_string(peer.LocalPort())
                                                 : "serial:" + pair.first();
                port.engine.QuickSend(TextFormat::Ascii, "one");
            }
            // Exactly one message is recorded per kind: the one datagram received, or the one
            // quick send.
            ASSERT_TRUE(port.ServeUntil([&] { return port.engine.Counters().Read().captured == 1; }));
            ASSERT_TRUE(port.Close());
            counts = port.engine.Counters().Read();
        }
        if (kind == PortKind::UdpSend) {
            // The datagram sent by the UdpSend port is still waiting in the peer's socket after
            // the port closed.
            ASSERT_EQ(peer.Receive(), "one");
        }
        const std::string report = test::CapinfosReport(path);
        // TEMBREL_VERSION is joined to the surrounding literals at compile time.
        EXPECT_NE(report.find("Capture application: tembrel " TEMBREL_VERSION "\n"), std::string::npos) << report;
        EXPECT_NE(report.find("Name = " + name + "\n"), std::string::npos) << report;
        EXPECT_NE(report.find("Time precision = microseconds (6)"), std::string::npos) << report;
        EXPECT_NE(report.find("Number of stat entries = 1"), std::string::npos) << report;
        EXPECT_EQ(test::TsharkFields(path, {"frame.interface_name"}), std::vector<test::TsharkRow>{{name}});
        const auto statistics = test::LastStatisticsOptions(path);
        ASSERT_TRUE(statistics.has_value());
        // The received count is everything recorded in either direction. Both drop counts are
        // zero.
        EXPECT_EQ(*statistics, (std::map<std::uint16_t, std::uint64_t>{{4, counts.received + counts.sent}, {5, 0}, {7, 0}}));
    }
}

struct LogCase {
    const char* name;
    TextFormat format;
    // Non-zero puts the sender's "(from:…)" prefix before the time stamp.
    int showSender;
    std::string payload;
    std::string shown; // the line after the time stamp
};

class UdpTextLog : public ::testing::TestWithParam<LogCase> {};

TEST_P(UdpTextLog, OneCrlfLinePerDatagramWithTheArrivalTimeInMilliseconds)
{
    const LogCase& c = GetParam();
    test::ScratchFolder folder;
    const std::string path = folder.File("receive.txt");
    const std::uint16_t localPort = FreeUdpPort();
    LoopbackUdpSocket peer;
    {
        test::PortUnderTest port(PortKind::UdpReceive);
        DisplaySettings display;
        display.format = c.format;
        display.showSender = c.showSender;
        display.rule1Enabled = 1; // the log ignores the rules and the pause
        display.rule1Action = "隐藏";
        display.rule1Comparison = "大于";
        display.rule1Length = 0;
        port.engine.SetDisplaySettings(display);
        port.engine.TogglePause();
        port.Start(ReceiveOn(localPort));
        port.engine.StartCapture(path, CaptureFormat::TextLog);
        ASSERT_TRUE(test::WaitUntil([&] { return UdpPortBound(localPort); }));
        // Three datagrams with the same payload give three identical lines in the log.
        SendPaced(port, peer, localPort, {c.payload, c.payload, c.payload});
        ASSERT_TRUE(port.Close());
    }
    // Matches the stamp in the form dd/dd/dd,dd:dd:dd.ddd, so it can be masked and the log
    // compared exactly.
    const std::regex stamp(R"(\(time:\d\d/\d\d/\d\d,\d\d:\d\d:\d\d\.\d{3}\))");
    const std::string log = std::regex_replace(test::FileBytes(path), stamp, "(time:*)");
    // For example, the hex case gives "(time:*)01 ab \r\n": lower-case bytes, each followed by a
    // space. The empty payload gives a line holding only the prefix and stamp.
    const std::string line = (c.showSender ? "(from:127.0.0.1)" : "") + std::string("(time:*)") + c.shown + "\r\n";
    EXPECT_EQ(log, line + line + line);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, UdpTextLog,
    ::testing::Values(LogCase{"hex", TextFormat::Hex, 0, "\x01\xAB", "01 ab "},
                      LogCase{"ascii_with_sender", TextFormat::Ascii, 1, "hello", "hello"},
                      LogCase{"empty", TextFormat::Hex, 1, "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SerialTextLog, DirectionMarksAsTheDisplayShowsThem)
{
    serialSendIndex().ResetForTest();
    test::ScratchFolder folder;
    const std::string path = folder.File("serial.txt");
    test::PtyPair pair;
    CSerialLine farEnd;
    ASSERT_TRUE(farEnd.Open(pair.second(), 9600, 0, 0, 0, 8));
    {
        test::PortUnderTest port(PortKind::Serial1);
        DisplaySettings display;
        display.format = TextFormat::Ascii;
        display.portKind = PortKind::Serial1;
        port.engine.SetDisplaySettings(display);
        SerialLineSettings line;
        line.devicePath = pair.first();
        line.sendMode = SendMode::SingleStep;
        PortSettings settings;
        settings.portKind = PortKind::Serial1;
        port.Start(settings, line);
        port.engine.StartCapture(path, CaptureFormat::TextLog);
        port.engine.QuickSend(TextFormat::Ascii, "out");
        ASSERT_TRUE(port.ServeUntil([&] { return port.engine.Counters().Read().sent == 1; }));
        farEnd.Write(reinterpret_cast<const std::uint8_t*>("in"), 2);
        ASSERT_TRUE(port.ServeUntil([&] { return port.engine.Counters().Read().received > 0; }));
        ASSERT_TRUE(port.Close());
    }
    const std::string log = test::FileBytes(path);
    // One outbound line marked '>' holding "out". Then one or more inbound lines marked '<', since
    // the two bytes "in" may come in one read or in two.
    EXPECT_TRUE(std::regex_match(log, std::regex(R"(>\(time:[^)]+\.\d{3}\)out\r\n(<\(time:[^)]+\.\d{3}\)(i|n|in)\r\n)+)")))
        << log;
}

} // namespace
} // namespace tembrel

// Bytes through CSerialLine across a socat pseudo-terminal pair. Pseudo-terminals accept any
// line settings and have no line timing: these tests check the data paths, not the line.

#include "transport/serial_line.h"

#include "fixtures/descriptors.h"
#include "fixtures/pty_pair.h"
#include "fixtures/wait_until.h"
#include "transport/serial_line_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>
#include <vector>

namespace tembrel {
namespace {

using Bytes = std::vector<std::uint8_t>;
using test::WaitUntil;

constexpr int ReadLimit = 1600; // what the serial worker reads per pass

// Everything `line` delivers until it has `count` bytes or the wait runs out.
Bytes ReadUntil(CSerialLine& line, std::size_t count)
{
    Bytes received;
    WaitUntil([&] {
        std::uint8_t buffer[ReadLimit];
        const int n = line.Read(buffer, ReadLimit);
        received.insert(received.end(), buffer, buffer + n);
        return received.size() >= count;
    });
    return received;
}

int Write(CSerialLine& line, const Bytes& bytes)
{
    return line.Write(bytes.data(), static_cast<int>(bytes.size()));
}

class SerialLineData : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Both ends start cooked, so anything not made raw on opening shows in the bytes.
        ASSERT_TRUE(test::MakeCooked(pair.first()));
        ASSERT_TRUE(test::MakeCooked(pair.second()));
        ASSERT_TRUE(test::OpenLine(a, pair.first())) << a.LastOpenError();
        ASSERT_TRUE(test::OpenLine(b, pair.second())) << b.LastOpenError();
    }

    test::PtyPair pair; // declared first: outlives the lines
    CSerialLine a;
    CSerialLine b;
};

TEST_F(SerialLineData, EveryByteValueCrossesUnchangedBothWays)
{
    // All 256 values: CR and LF untranslated, XON/XOFF, ^C, ^D and DEL delivered, not acted on.
    Bytes all(256);
    for (std::size_t i = 0; i < all.size(); ++i)
        all[i] = static_cast<std::uint8_t>(i);
    const Bytes reversed(all.rbegin(), all.rend());

    ASSERT_EQ(Write(a, all), 256);
    EXPECT_EQ(ReadUntil(b, all.size()), all);

    // An echo of the first batch would reach `a` ahead of this one.
    ASSERT_EQ(Write(b, reversed), 256);
    EXPECT_EQ(ReadUntil(a, reversed.size()), reversed);
}

TEST_F(SerialLineData, ReadWithNothingWaitingReturnsZeroAtOnce)
{
    std::uint8_t buffer[ReadLimit];
    EXPECT_EQ(b.Read(buffer, ReadLimit), 0);

    const Bytes one{0x5A};
    ASSERT_EQ(Write(a, one), 1);
    EXPECT_EQ(ReadUntil(b, 1), one);
    EXPECT_EQ(b.Read(buffer, ReadLimit), 0) << "nothing more has arrived";
}

TEST_F(SerialLineData, ReadTakesAtMostItsLimitAndLeavesTheRestWaiting)
{
    Bytes sent(3000);
    for (std::size_t i = 0; i < sent.size(); ++i)
        sent[i] = static_cast<std::uint8_t>(i % 251);
    ASSERT_EQ(Write(a, sent), 3000);

    const int fd = test::DescriptorOf(pair.second());
    ASSERT_GE(fd, 0);
    int waiting = 0;
    ASSERT_TRUE(WaitUntil([&] { return ::ioctl(fd, FIONREAD, &waiting) == 0 && waiting == 3000; }))
        << "waiting: " << waiting;

    Bytes received(3000);
    ASSERT_EQ(b.Read(received.data(), ReadLimit), 1600);
    ASSERT_EQ(b.Read(received.data() + 1600, ReadLimit), 1400);
    EXPECT_EQ(received, sent);
    EXPECT_EQ(b.Read(received.data(), ReadLimit), 0);
}

TEST_F(SerialLineData, WriteWithoutBytesWritesNothing)
{
    const Bytes data{1, 2, 3};
    for (const int length : {0, -1}) {
        SCOPED_TRACE(length);
        EXPECT_EQ(a.Write(data.data(), length), 0);
    }
    // Anything the calls above put on the line would arrive ahead of the marker.
    const Bytes marker{0xEE};
    ASSERT_EQ(Write(a, marker), 1);
    EXPECT_EQ(ReadUntil(b, 1), marker);
}

TEST_F(SerialLineData, ClosedLineNeitherReadsNorWrites)
{
    ASSERT_EQ(Write(b, Bytes{7, 8, 9}), 3);
    ASSERT_TRUE(WaitUntil([&] {
        int waiting = 0;
        return ::ioctl(test::DescriptorOf(pair.first()), FIONREAD, &waiting) == 0 && waiting == 3;
    }));
    EXPECT_TRUE(a.Close());
    EXPECT_TRUE(a.Close()) << "closing twice is harmless";
    EXPECT_FALSE(a.IsOpen());

    std::uint8_t buffer[ReadLimit];
    EXPECT_EQ(a.Read(buffer, ReadLimit), 0);
    EXPECT_EQ(Write(a, Bytes{1, 2, 3}), 0);
    EXPECT_FALSE(a.WriteByte(4));
    EXPECT_FALSE(a.IsLost()) << "closed is not lost";
}

TEST_F(SerialLineData, VanishedPeerMarksTheLineLostWithTheSystemsReason)
{
    // Once in the middle of a wait, once before a write: either way the loss is seen, and
    // neither call hangs.
    for (const bool waiting : {true, false}) {
        SCOPED_TRACE(waiting ? "waiting for input" : "writing");
        test::PtyPair peer;
        CSerialLine line;
        ASSERT_TRUE(test::OpenLine(line, peer.first())) << line.LastOpenError();
        EXPECT_EQ(line.WaitForInput(-1, std::chrono::milliseconds(0)), CSerialLine::WaitResult::TimedOut);
        peer.stop(); // both devices hang up under the open line
        std::uint8_t buffer[ReadLimit];
        if (waiting) {
            // As the worker waits: a wait that finds the line readable is followed by a read,
            // which is where a hang-up with input pending shows.
            EXPECT_TRUE(WaitUntil([&] {
                if (line.WaitForInput(-1, std::chrono::milliseconds(100)) == CSerialLine::WaitResult::Readable)
                    line.Read(buffer, ReadLimit);
                return line.IsLost();
            }));
        } else {
            EXPECT_EQ(Write(line, Bytes(10, 0x55)), 0) << "nothing went out";
        }
        EXPECT_TRUE(line.IsLost());
        EXPECT_EQ(line.LostError(), EIO);
        EXPECT_EQ(line.Read(buffer, ReadLimit), 0);
        EXPECT_EQ(Write(line, Bytes{1}), 0);
        EXPECT_TRUE(line.IsOpen()) << "open until closed";
        EXPECT_TRUE(line.Close());
        EXPECT_FALSE(line.IsLost());
    }
}

TEST_F(SerialLineData, WaitForInputEndsOnDataOrWake)
{
    int wake[2] = {-1, -1};
    ASSERT_EQ(::pipe2(wake, O_CLOEXEC | O_NONBLOCK), 0);
    ASSERT_EQ(::write(wake[1], "x", 1), 1);
    EXPECT_EQ(b.WaitForInput(wake[0], std::chrono::seconds(5)), CSerialLine::WaitResult::Woken);
    ASSERT_EQ(Write(a, Bytes{0x11}), 1);
    ASSERT_TRUE(WaitUntil([&] {
        int waiting = 0;
        return ::ioctl(test::DescriptorOf(pair.second()), FIONREAD, &waiting) == 0 && waiting == 1;
    }));
    EXPECT_EQ(b.WaitForInput(wake[0], std::chrono::seconds(5)), CSerialLine::WaitResult::Readable)
        << "data wins over a wake-up";
    EXPECT_EQ(ReadUntil(b, 1), Bytes{0x11});
    ::close(wake[0]);
    ::close(wake[1]);
}

// A pseudo-terminal of our own whose master nobody reads: the line's output queue fills up
// and stays full, which a peer that drains it (socat) never lets happen.
class SerialLineStalled : public ::testing::Test {
protected:
    void SetUp() override
    {
        master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(master, 0);
        ASSERT_EQ(::grantpt(master), 0);
        ASSERT_EQ(::unlockpt(master), 0);
        char name[64];
        ASSERT_EQ(::ptsname_r(master, name, sizeof name), 0);
        ASSERT_TRUE(test::OpenLine(line, name)) << line.LastOpenError();

        // Fill the queue through the line's own descriptor until no room has come back for a
        // while. (Writers are not always woken when a pseudo-terminal frees room, so keep
        // trying rather than wait in poll.)
        const int fd = test::DescriptorOf(name);
        ASSERT_GE(fd, 0);
        const Bytes filler(4096, 0x41);
        auto lastProgress = std::chrono::steady_clock::now();
        ASSERT_TRUE(WaitUntil([&] {
            const ssize_t n = ::write(fd, filler.data(), filler.size());
            const auto now = std::chrono::steady_clock::now();
            if (n > 0) {
                queued += static_cast<std::size_t>(n);
                lastProgress = now;
            }
            return now - lastProgress > std::chrono::milliseconds(300);
        }));
        ASSERT_GT(queued, 0u);
    }
    void TearDown() override
    {
        line.Close();
        ::close(master);
    }

    // Everything that reaches the master until the line's queue is empty and `count` bytes
    // have come.
    Bytes Drain(std::size_t count)
    {
        Bytes drained;
        WaitUntil([&] {
            std::uint8_t buffer[4096];
            const ssize_t n = ::read(master, buffer, sizeof buffer);
            if (n > 0)
                drained.insert(drained.end(), buffer, buffer + n);
            return drained.size() >= count;
        });
        return drained;
    }

    int master = -1;
    CSerialLine line;
    std::size_t queued = 0;
};

TEST_F(SerialLineStalled, WriteReturnsWhatTheLineTookAndGivesUpOnAStall)
{
    // Nothing fits: the write gives up after its stall limit and says so, never hangs.
    EXPECT_EQ(Write(line, Bytes{0x42, 0x42, 0x42}), 0);
    EXPECT_FALSE(line.IsLost()) << "a stall is no loss";

    // Some room: the line takes a part of a longer message, and exactly that part arrives.
    Bytes drained = Drain(queued);
    ASSERT_EQ(drained.size(), queued);
    EXPECT_EQ(std::count(drained.begin(), drained.end(), 0x42), 0) << "the stalled bytes never went out";
    const Bytes message(64 * 1024, 0x43);
    const int taken = Write(line, message);
    EXPECT_GT(taken, 0);
    EXPECT_LT(taken, static_cast<int>(message.size()));
    drained = Drain(static_cast<std::size_t>(taken));
    EXPECT_EQ(drained.size(), static_cast<std::size_t>(taken));
    EXPECT_EQ(std::count(drained.begin(), drained.end(), 0x43), taken);

    // With room again, a whole message goes out.
    ASSERT_EQ(Write(line, Bytes{0x44}), 1);
    EXPECT_EQ(Drain(1), Bytes{0x44});
}

TEST_F(SerialLineStalled, StopCheckEndsTheWaitForRoom)
{
    int asked = 0;
    const int taken = line.Write(Bytes{1, 2, 3}.data(), 3, [&] { return ++asked >= 2; });
    EXPECT_EQ(taken, 0);
    EXPECT_EQ(asked, 2) << "the write ended when the check said so, not by its stall limit";
}

} // namespace
} // namespace tembrel

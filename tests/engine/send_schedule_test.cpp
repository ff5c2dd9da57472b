/*
 * Tests the send side without a network. FillSendRecord turns a text into bytes and cuts it to
 * length. SendRotation picks the next enabled slot. A serial SendStep pushes built records onto
 * the engine's serialSendQueue, which the tests then pop. All serial engines step through one
 * shared serialSendIndex, so the fixture resets it before each test; otherwise a slot left by an
 * earlier test would change which slot goes first.
 */
#include "engine/port_engine.h"
#include "engine/send_schedule.h"
#include "engine/window_messages.h"
#include "recording_window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tembrel {
namespace {

// Only the first `length` bytes count, since the payload is a fixed-size array whose tail holds
// whatever was there before.
std::vector<std::uint8_t> Bytes(const MessageRecord& record)
{
    return {record.payload.begin(), record.payload.begin() + record.length};
}

TEST(SendRecord, TextsBecomeTheRightBytes)
{
    struct Row {
        const char* name;
        TextFormat format;
        std::string text;
        std::vector<std::uint8_t> bytes;
    };
    // In hex, digits pair up in order and every other byte is skipped. For "0x1F", the 'x' is
    // skipped, 0 and 1 make 0x01, and the lone F is dropped.
    const Row rows[] = {
        {"default message", TextFormat::Hex, "00 11 22 33 44", {0x00, 0x11, 0x22, 0x33, 0x44}},
        {"x skipped, lone f dropped", TextFormat::Hex, "0x1F", {0x01}},
        {"upper case", TextFormat::Hex, "AB CD", {0xAB, 0xCD}},
        {"lone last digit dropped", TextFormat::Hex, "A5 5", {0xA5}},
        {"mixed case and separators", TextFormat::Hex, "0A,0b;1", {0x0A, 0x0B}},
        {"other letters skipped", TextFormat::Hex, "g1h2", {0x12}},
        // 中 is D6 D0 and 文 is CE C4 in GBK; a trail byte that looks like a hex letter
        // (0x41 'A' after lead 0x81) must not count either.
        {"double-byte characters skipped", TextFormat::Hex, "1\xD6\xD0" "2\xCE\xC4" "3\x81\x41" "4", {0x12, 0x34}},
        {"no digits at all", TextFormat::Hex, "hello", {}},
        {"empty hex", TextFormat::Hex, "", {}},
        {"ascii as is", TextFormat::Ascii, "AB\r\n", {'A', 'B', '\r', '\n'}},
        {"ascii keeps double-byte", TextFormat::Ascii, "\xD6\xD0", {0xD6, 0xD0}},
        {"ascii zero byte kept", TextFormat::Ascii, std::string("a\0b", 3), {'a', 0, 'b'}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        MessageRecord record;
        // The type argument passes straight into record.type whatever the format.
        FillSendRecord(record, 1, r.format, r.text);
        EXPECT_EQ(Bytes(record), r.bytes);
        EXPECT_EQ(record.type, 1);
    }
}

TEST(SendRecord, LongTextsAreCut)
{
    MessageRecord record;
    // A 2000-byte ASCII text keeps only MaxPayload bytes.
    FillSendRecord(record, 0, TextFormat::Ascii, std::string(2000, 'z'));
    EXPECT_EQ(record.length, MaxPayload);
    EXPECT_EQ(record.type, 0);
    // 2000 'e' digits pair into 0xEE bytes, cut at MaxHexPayload, so the last byte kept is still a
    // whole pair.
    FillSendRecord(record, 1, TextFormat::Hex, std::string(2000, 'e'));
    EXPECT_EQ(record.length, MaxHexPayload); // 1600 digits make 800 bytes
    EXPECT_EQ(record.payload[MaxHexPayload - 1], 0xEE);
}

// One row per enabled pattern: the slots, and the slot each successive step should pick.
struct RotationRow {
    const char* name;
    std::array<int, 4> enabled;
    std::vector<int> expected; // slots chosen by successive steps; -1 none
};

TEST(SendRotation, ChoosesEnabledSlotsInTurn)
{
    const RotationRow rows[] = {
        {"0 and 2", {1, 0, 1, 0}, {0, 2, 0, 2, 0}},
        {"all", {1, 1, 1, 1}, {0, 1, 2, 3, 0}},
        {"only 3", {0, 0, 0, 1}, {3, 3, 3}},
        {"none", {0, 0, 0, 0}, {-1, -1}},
    };
    for (const RotationRow& r : rows) {
        SCOPED_TRACE(r.name);
        SendRotation rotation;
        std::vector<int> chosen;
        for (std::size_t step = 0; step < r.expected.size(); ++step) {
            // NextEnabled only finds a slot; MovePast moves the index beyond it, and without it
            // the same slot would come back. For {1,0,1,0}: pick 0, move to 1, pick 2, move to 3,
            // wrap, pick 0.
            const auto slot = rotation.NextEnabled([&](std::size_t i) { return r.enabled[i] != 0; });
            chosen.push_back(slot ? static_cast<int>(*slot) : -1);
            if (slot)
                rotation.MovePast(*slot);
        }
        EXPECT_EQ(chosen, r.expected);
        // With nothing enabled, the four tries wrap the index back to where it started.
        if (r.expected.front() == -1) {
            EXPECT_EQ(rotation.Index(), 0); // four tries bring the index back
        }
    }
}

// Slot i holds two copies of digit i, so slot 2 sends the single byte 0x22.
PortSettings FourMessages(std::array<int, 4> enabled)
{
    PortSettings settings;
    settings.portKind = PortKind::Serial1;
    for (std::size_t i = 0; i < 4; ++i)
        settings.messages[i] = {enabled[i], TextFormat::Hex, std::string(2, static_cast<char>('0' + i))};
    return settings;
}

// Serial send steps run on the user-interface thread; no worker is started here.
class SerialSendStep : public ::testing::Test {
protected:
    void SetUp() override { serialSendIndex().ResetForTest(); }
    std::vector<int> SentSlots(PortEngine& engine)
    {
        std::vector<int> slots;
        MessageRecord record;
        while (engine.serialSendQueue.Pop(record))
            slots.push_back(record.length == 0 ? -1 : record.payload[0] / 0x11);
        return slots;
    }
    test::RecordingWindow window;
};

TEST_F(SerialSendStep, QuickSendGoesFirstThenTheRotationResumes)
{
    PortEngine engine(PortKind::Serial1, window, 0);
    const PortSettings settings = FourMessages({1, 0, 1, 0});
    for (std::size_t i = 0; i < 4; ++i)
        engine.BuildSendRecord(settings.messages[i].enabled, TextFormat::Hex, settings.messages[i].text, i);
    // The first step queues slot 0. QuickSend posts one UM_SEND_NEXT, and at the next step its 'Q'
    // record goes ahead of the rotation. The step after that resumes with slot 2.
    engine.SendStep();
    engine.QuickSend(TextFormat::Ascii, "Q");
    EXPECT_EQ(window.CountPosted(UM_SEND_NEXT), 1);
    engine.SendStep();
    engine.SendStep();
    MessageRecord record;
    ASSERT_TRUE(engine.serialSendQueue.Pop(record));
    EXPECT_EQ(record.payload[0], 0x00);
    ASSERT_TRUE(engine.serialSendQueue.Pop(record));
    EXPECT_EQ(Bytes(record), std::vector<std::uint8_t>{'Q'});
    ASSERT_TRUE(engine.serialSendQueue.Pop(record));
    EXPECT_EQ(record.payload[0], 0x22);
    // The pending flag clears once the quick record is queued.
    EXPECT_EQ(engine.quickSendPending.load(), 0);
}

TEST_F(SerialSendStep, AllSerialPortsShareOneIndex)
{
    PortEngine first(PortKind::Serial1, window, 0);
    test::RecordingWindow otherWindow;
    PortEngine second(PortKind::Serial2, otherWindow, 0);
    for (PortEngine* engine : {&first, &second})
        for (std::size_t i = 0; i < 4; ++i)
            engine->BuildSendRecord(1, TextFormat::Hex, std::string(2, static_cast<char>('0' + i)), i);
    // Alternating steps on one shared index: first takes 0, second takes 1, first takes 2, second
    // takes 3.
    for (int turn = 0; turn < 2; ++turn) {
        first.SendStep();
        second.SendStep();
    }
    EXPECT_EQ(SentSlots(first), (std::vector<int>{0, 2}));
    EXPECT_EQ(SentSlots(second), (std::vector<int>{1, 3}));
}

TEST_F(SerialSendStep, FullQueueSkipsTheMessageButTheIndexMovesOn)
{
    PortEngine engine(PortKind::Serial1, window, 0);
    for (std::size_t i = 0; i < 4; ++i)
        engine.BuildSendRecord(1, TextFormat::Hex, std::string(2, static_cast<char>('0' + i)), i);
    // Six steps against a five-record queue. Slots 0, 1, 2, 3, 0 fill it, and the sixth pick, slot
    // 1, is lost, yet the index still moves on to 2.
    for (std::size_t i = 0; i < QueueCapacity + 1; ++i)
        engine.SendStep(); // the sixth (slot 1) finds the queue full
    EXPECT_EQ(SentSlots(engine), (std::vector<int>{0, 1, 2, 3, 0}));
    // After the drain, the next step resumes at slot 2, not at the lost slot 1.
    engine.SendStep();
    EXPECT_EQ(SentSlots(engine), (std::vector<int>{2}));
}

TEST_F(SerialSendStep, NothingEnabledSendsNothing)
{
    // No BuildSendRecord calls leave every slot disabled, so the steps queue nothing.
    PortEngine engine(PortKind::Serial1, window, 0);
    engine.SendStep();
    engine.SendStep();
    EXPECT_TRUE(SentSlots(engine).empty());
}

} // namespace
} // namespace tembrel

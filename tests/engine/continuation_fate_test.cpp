// The pieces of one serial message on the display: a continuation record goes where its
// message's first piece went, whatever kept that piece off (a rule, the pause), and never
// onto the line of a message sent in between. Records go through FormatRecord as the display pump hands them over.
#include "port_under_test.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <vector>

namespace tembrel {
namespace {

// One action of a case: run applies it to the engine, and isRecord tells the count check at the
// end whether this step handed over a record or only toggled the pause.
struct Step {
    std::function<void(PortEngine&)> run;
    bool isRecord = true;
};

// Builds a record of the given type, copies the bytes to the front of the payload and sets length
// to their count. The lambda captures the record by value, so running the step hands over exactly
// that record.
Step Piece(RecordType type, std::initializer_list<std::uint8_t> bytes)
{
    MessageRecord record;
    record.SetType(type);
    std::copy(bytes.begin(), bytes.end(), record.payload.begin());
    record.length = static_cast<std::uint16_t>(bytes.size());
    return {[record](PortEngine& engine) { engine.FormatRecord(record); }};
}
// First opens a received message, More is a continuation of the latest message, and Sent is a sent
// record that can fall between the pieces.
Step First(std::initializer_list<std::uint8_t> bytes) { return Piece(RecordType::Received, bytes); }
Step More(std::initializer_list<std::uint8_t> bytes) { return Piece(RecordType::Continuation, bytes); }
Step Sent(std::initializer_list<std::uint8_t> bytes) { return Piece(RecordType::Sent, bytes); }
// Not a record, so isRecord is false. Cases use two toggles: the first pauses and the second
// resumes.
const Step TogglePause{[](PortEngine& engine) { engine.TogglePause(); }, false};

// setUp changes the settings before the engine gets them, and it may also set engine state
// directly, as separateSent. view is the expected main window text. separated is the expected pane
// text, left empty when nothing goes to the pane.
struct FateCase {
    const char* name;
    std::function<void(DisplaySettings&, PortEngine&)> setUp;
    std::vector<Step> steps;
    const char* view;
    const char* separated = "";
};

// Hides two-byte messages: the 41 42 messages below.
void HideTwoByteMessages(DisplaySettings& s, PortEngine&)
{
    s.rule1Enabled = 1;
    // With this action and the comparison left at its default, records whose length equals
    // rule1Length are kept off, as the hide-equal cases in the formatter test also show.
    s.rule1Action = "不显示";
    s.rule1Length = 2;
}

// Steps run in list order. In the first case, 57 58 59 5a is shown and 41 42 is hidden by the
// rule. Its continuations of four bytes and one byte follow it off even though their own lengths
// would pass. 30 is a new message and is shown with its own line and mark.
std::vector<FateCase> Cases()
{
    return {
        {"rule keeps the first piece off, so its continuations too", HideTwoByteMessages,
         {First({0x57, 0x58, 0x59, 0x5a}), First({0x41, 0x42}), More({0x43, 0x44, 0x45, 0x46}), More({0x47}),
          First({0x30})},
         "\r\n<57 58 59 5a \r\n<30 "},
        {"a shown message keeps its continuations whatever their length", HideTwoByteMessages,
         {First({0x57}), More({0x41, 0x42}), More({0x43, 0x44})},
         "\r\n<57 41 42 43 44 "},
        {"rule 3 does not judge a continuation by its own bytes",
         [](DisplaySettings& s, PortEngine&) { s.rule3Enabled = 1; s.rule3Index = 0; s.rule3Value = 0x57; },
         {First({0x57}), More({0x41}), First({0x58}), More({0x57})},
         "\r\n<57 41 "},
        {"hidden sent message between a first piece and its continuation",
         [](DisplaySettings& s, PortEngine&) { s.hideSerialSent = 1; },
         {First({0x57, 0x58}), Sent({0x01}), More({0x59, 0x5a}), First({0x30})},
         "\r\n<57 58 59 5a \r\n<30 "},
        {"hidden sent message after a filtered first piece",
         [](DisplaySettings& s, PortEngine& e) { HideTwoByteMessages(s, e); s.hideSerialSent = 1; },
         {First({0x57}), First({0x41, 0x42}), Sent({0x01}), More({0x43, 0x44, 0x45}), First({0x30})},
         "\r\n<57 \r\n<30 "},
        {"sent message in the separated display between the pieces",
         [](DisplaySettings&, PortEngine& e) { e.separateSent.store(1); },
         {First({0x57}), Sent({0x01}), More({0x58})},
         "\r\n<57 58 ", "\r\n>01 "},
        {"sent line in the view between the pieces: the rest starts a line of its own",
         [](DisplaySettings&, PortEngine&) {},
         {First({0x57}), Sent({0x01}), More({0x58}), More({0x59}), Sent({0x02}), Sent({0x03}), More({0x5a}),
          First({0x30})},
         "\r\n<57 \r\n>01 \r\n<58 59 \r\n>02 \r\n>03 \r\n<5a \r\n<30 "},
        {"first piece arrived while paused",
         [](DisplaySettings&, PortEngine&) {},
         {First({0x57}), TogglePause, First({0x41, 0x42}), TogglePause, More({0x43, 0x44}), First({0x30})},
         "\r\n<57 \r\n<30 "},
        {"pause in the middle of a shown message ends it",
         [](DisplaySettings&, PortEngine&) {},
         {First({0x57}), More({0x58}), TogglePause, More({0x59}), TogglePause, More({0x5a}), First({0x30})},
         "\r\n<57 58 \r\n<30 "},
        {"data before any first piece is still shown",
         [](DisplaySettings&, PortEngine&) {},
         {More({0x41}), More({0x42})},
         "41 42 "},
    };
}

TEST(ContinuationFate, PiecesFollowTheirFirstPiece)
{
    for (const FateCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        // A fresh port for each case, so no message or pause state carries over from the previous
        // case.
        test::PortUnderTest port(PortKind::Serial1);
        DisplaySettings settings;
        // setUp runs before SetDisplaySettings, so the engine has the case's settings before the
        // first record reaches it.
        c.setUp(settings, port.engine);
        port.engine.SetDisplaySettings(settings);
        for (const Step& step : c.steps)
            step.run(port.engine);
        // View and pane text are checked right after the steps and before Serve.
        EXPECT_EQ(port.window.Text(), c.view);
        EXPECT_EQ(port.window.Separated(), c.separated);
        // Serve runs before the count is read. The expected count leaves out TogglePause steps
        // because their isRecord is false.
        port.Serve();
        // Every piece is counted, shown or not.
        EXPECT_EQ(port.counted, std::count_if(c.steps.begin(), c.steps.end(),
                                              [](const Step& step) { return step.isRecord; }));
    }
}

} // namespace
} // namespace tembrel

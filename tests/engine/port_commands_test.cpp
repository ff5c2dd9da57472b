// The view's commands as the engine carries them out; no threads are started here.
#include "port_under_test.h"

#include <gtest/gtest.h>

namespace tembrel {
namespace {

using std::chrono::milliseconds;

SerialLineSettings Line(SendMode mode, int interval)
{
    SerialLineSettings line;
    line.sendMode = mode;
    line.sendInterval = interval;
    return line;
}

TEST(PortCommands, SendIsDisabledAndNeverMarkedOnReceivePorts)
{
    test::PortUnderTest port(PortKind::UdpReceive);
    EXPECT_FALSE(port.engine.SendCommandEnabled());
    port.engine.SendCommand();
    EXPECT_FALSE(port.engine.SendCommandChecked());
    EXPECT_FALSE(port.window.Timer().has_value());
}

TEST(PortCommands, CyclicSendTogglesTimerOne)
{
    test::PortUnderTest port(PortKind::Serial1);
    port.engine.ApplySettings(false, {}, Line(SendMode::Cyclic, 250));
    port.engine.SendCommand();
    EXPECT_TRUE(port.engine.SendCommandChecked());
    EXPECT_EQ(port.window.Timer(), milliseconds(250));
    port.engine.OnTimer();
    EXPECT_EQ(port.window.CountPosted(UM_SEND_NEXT), 1);
    port.engine.SendCommand();
    EXPECT_FALSE(port.engine.SendCommandChecked());
    EXPECT_FALSE(port.window.Timer().has_value());
}

TEST(PortCommands, IntervalBelowOneMillisecondIsOne)
{
    for (const int interval : {0, -5}) {
        test::PortUnderTest port(PortKind::Serial2);
        port.engine.ApplySettings(false, {}, Line(SendMode::Cyclic, interval));
        port.engine.SendCommand();
        EXPECT_EQ(port.window.Timer(), milliseconds(1)) << interval;
    }
}

TEST(PortCommands, SwitchingModesWhileACycleRuns)
{
    test::PortUnderTest port(PortKind::Serial1);
    port.engine.ApplySettings(false, {}, Line(SendMode::Cyclic, 100));
    port.engine.SendCommand(); // cycle on
    port.engine.ApplySettings(false, {}, Line(SendMode::SingleStep, 30));
    // The timer keeps its interval and goes on; the command now sends single steps.
    port.engine.SendCommand();
    port.engine.SendCommand();
    EXPECT_EQ(port.window.CountPosted(UM_SEND_NEXT), 2);
    EXPECT_EQ(port.window.Timer(), milliseconds(100));
    EXPECT_TRUE(port.engine.SendCommandChecked());
    // Back to cyclic: the command stops the cycle.
    port.engine.ApplySettings(false, {}, Line(SendMode::Cyclic, 30));
    port.engine.SendCommand();
    EXPECT_FALSE(port.engine.SendCommandChecked());
    EXPECT_FALSE(port.window.Timer().has_value());
}

// Settings given before the start are copied, for a recording that starts with the port, and
// ask for no restart: the worker takes them when it starts. (A running port's restart is
// tested with each worker.)
TEST(PortCommands, SettingsAppliedBeforeTheStartAreCopiedWithoutARestart)
{
    test::PortUnderTest port(PortKind::UdpSend);
    PortSettings settings;
    settings.destinationPort = 4242;
    settings.messages[1] = {1, TextFormat::Ascii, "hi"};
    port.engine.ApplySettings(false, settings, {});
    EXPECT_EQ(port.engine.restartRequested.load(), 0);
    EXPECT_EQ(port.engine.Settings().destinationPort, 4242);
    const MessageRecord record = port.engine.SendRecord(1);
    EXPECT_EQ(record.type, 1);
    EXPECT_EQ(std::string(record.payload.begin(), record.payload.begin() + record.length), "hi");
}

TEST(PortCommands, PauseToggles)
{
    test::PortUnderTest port(PortKind::UdpReceive);
    port.engine.TogglePause();
    EXPECT_EQ(port.engine.paused.load(), 1);
    port.engine.TogglePause();
    EXPECT_EQ(port.engine.paused.load(), 0);
}

} // namespace
} // namespace tembrel

// The desktop program's own two options, through the real binary with no display at all:
// they answer on stdout and exit 0 instead of opening the window, also after Qt's options,
// and fail when stdout cannot take the answer. And the real program's window ends the
// orderly way at SIGTERM and SIGINT: exit status 0, not death by the signal.

#include "fixtures/cli_process.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

namespace tembrel::test {
namespace {

struct Case {
    std::vector<std::string> arguments;
    std::string stdoutStart;
};

class CommandLineTest : public testing::TestWithParam<Case> {
protected:
    static void SetUpTestSuite()
    {
        // Without any of these Qt could not open a window, so an answer proves none was opened.
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            unsetenv(name);
    }
};

TEST_P(CommandLineTest, AnswersAndExitsWithoutAWindow)
{
    CliProcess program(GetParam().arguments, {}, TEMBREL_PROGRAM);
    EXPECT_EQ(program.WaitForExit(), 0) << program.Stderr();
    EXPECT_EQ(program.Stdout().rfind(GetParam().stdoutStart, 0), 0u) << program.Stdout();
    EXPECT_EQ(program.Stderr(), "");
}

TEST_P(CommandLineTest, AnUnwritableStdoutFails)
{
    CliSetup toFullDevice;
    toFullDevice.stdoutPath = "/dev/full";
    CliProcess program(GetParam().arguments, toFullDevice, TEMBREL_PROGRAM);
    EXPECT_EQ(program.WaitForExit(), 1);
}

INSTANTIATE_TEST_SUITE_P(Options, CommandLineTest, testing::Values(
    Case{{"--version"}, "tembrel " TEMBREL_VERSION "\n"},
    Case{{"--help"}, "Usage: tembrel "},
    Case{{"-platform", "xcb", "--version"}, "tembrel " TEMBREL_VERSION "\n"},
    Case{{"-style", "fusion", "--help"}, "Usage: tembrel "}));

struct StopCase {
    const char* name;
    int signal;
};

class StopSignalTest : public testing::TestWithParam<StopCase> {};

// As soon as the program catches the signal (first thing it does) the stop is sent: it waits
// for the window and its event loop, which then close everything and exit 0.
TEST_P(StopSignalTest, TheWindowEndsTheOrderlyWayWithStatusZero)
{
    CliProcess program({"-platform", "offscreen"}, {}, TEMBREL_PROGRAM);
    ASSERT_TRUE(WaitUntil([&] { return program.Catches(GetParam().signal); })) << program.Stderr();
    program.Signal(GetParam().signal);
    EXPECT_EQ(program.WaitForExit(), 0) << program.Stderr();
}

INSTANTIATE_TEST_SUITE_P(Signals, StopSignalTest,
                         testing::Values(StopCase{"SIGTERM", SIGTERM}, StopCase{"SIGINT", SIGINT}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace tembrel::test

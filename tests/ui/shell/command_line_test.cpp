// The desktop program's own two options, through the real binary with no display at all:
// they answer on stdout and exit 0 instead of opening the window, also after Qt's options,
// and fail when stdout cannot take the answer.

#include "fixtures/cli_process.h"

#include <gtest/gtest.h>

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

} // namespace
} // namespace tembrel::test

// tembrel-cli: one tembrel port without a window, for scripts, servers and tests.

#include "cli/cli_options.h"
#include "cli/console_window.h"
#include "engine/local_address.h"
#include "engine/port_engine.h"

#include <cstdio>
#include <unistd.h>

namespace {

constexpr int ExitOk = 0;
constexpr int ExitFailed = 2;

int RunPort(const tembrel::cli::CliOptions& options)
{
    using namespace tembrel;
    const std::string localText = options.localAddressText.empty() ? FindLocalIpText() : options.localAddressText;
    cli::ConsoleWindow window(STDOUT_FILENO, options.raw);
    cli::InstallStopSignals();

    PortEngine engine(options.kind, window, ParseHostOrderAddress(localText));
    engine.SetDisplaySettings(options.display);
    engine.ApplySettings(true, options.port, options.line);

    cli::RunLimits limits;
    limits.count = options.count;
    if (options.seconds)
        limits.duration = std::chrono::duration_cast<std::chrono::nanoseconds>(
            std::chrono::duration<double>(*options.seconds));
    limits.linesFromStdin = options.single && options.kind != PortKind::UdpReceive;
    limits.quickSendFormat = options.port.messages[0].format;
    if (options.kind != PortKind::UdpReceive && !options.single)
        engine.SendCommand(); // start cycling at once

    window.Run(engine, limits);
    return window.OpenFailed() ? ExitFailed : ExitOk;
}

} // namespace

int main(int argc, char** argv)
{
    using namespace tembrel::cli;
    const ParseResult parsed = ParseArguments(std::vector<std::string>(argv, argv + argc));
    if (std::holds_alternative<HelpRequested>(parsed)) {
        std::fputs(UsageText, stdout);
        std::fputs("\n", stdout);
        std::fputs(HelpText, stdout);
        return ExitOk;
    }
    if (const auto* error = std::get_if<UsageError>(&parsed)) {
        std::fprintf(stderr, "tembrel-cli: %s\n%s", error->message.c_str(), UsageText);
        return ExitFailed;
    }
    return RunPort(std::get<CliOptions>(parsed));
}

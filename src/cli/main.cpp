// tembrel-cli: one tembrel port without a window, for scripts, servers and tests.

#include "cli/cli_options.h"
#include "cli/console_window.h"
#include "cli/stats_line.h"
#include "engine/local_address.h"
#include "engine/port_engine.h"

#include <clocale>
#include <cstdio>
#include <unistd.h>

namespace {

std::chrono::nanoseconds Nanoseconds(double seconds)
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double>(seconds));
}

int RunPort(const tembrel::cli::CliOptions& options)
{
    using namespace tembrel;
    const std::uint32_t localAddress = options.localAddress.value_or(ParseHostOrderAddress(FindLocalIpText()));
    cli::ConsoleWindow window(STDOUT_FILENO, options.raw, options.encoding);

    cli::RunLimits limits;
    limits.count = options.count;
    if (options.seconds)
        limits.duration = Nanoseconds(*options.seconds);
    if (options.statsEvery)
        limits.statsEvery = Nanoseconds(*options.statsEvery);
    limits.linesFromStdin = options.single && options.kind != PortKind::UdpReceive;
    limits.quickSendFormat = options.port.messages[0].format;

    std::shared_ptr<const PortCounters> counters;
    cli::RunEnd end = cli::RunEnd::Done;
    {
        PortEngine engine(options.kind, window, localAddress);
        counters = engine.SharedCounters();
        engine.SetDisplaySettings(options.display);
        if (options.recording) {
            try {
                engine.StartCapture(options.recording->path, options.recording->format);
            } catch (const CaptureFileError& failure) {
                std::fprintf(stderr, "tembrel-cli: cannot record: %s\n", failure.what());
                return cli::ExitPortFailed;
            }
        }
        engine.ApplySettings(true, options.port, options.line);
        if (options.kind != PortKind::UdpReceive && !options.single)
            engine.SendCommand(); // start cycling at once
        end = window.Run(engine, limits);
    } // the port's threads have ended and its recording is written
    if (options.stats)
        cli::WriteStats(counters->Read());
    return end == cli::RunEnd::Done ? cli::ExitOk : cli::ExitPortFailed;
}

// Writes `text` to stdout; a failed write is told on stderr and fails the program.
int Print(const char* text)
{
    if (std::fputs(text, stdout) >= 0 && std::fflush(stdout) == 0)
        return tembrel::cli::ExitOk;
    std::perror("tembrel-cli: cannot write to stdout");
    return tembrel::cli::ExitPortFailed;
}

} // namespace

int main(int argc, char** argv)
{
    using namespace tembrel::cli;
    InstallStopSignals(); // before anything that takes time: a stop is then never lost
    std::setlocale(LC_ALL, "");
    std::setlocale(LC_NUMERIC, "C"); // numbers are written with a point, whatever the locale

    const ParseResult parsed = ParseArguments(std::vector<std::string>(argv, argv + argc));
    if (std::holds_alternative<HelpRequested>(parsed))
        return Print((std::string(UsageText) + "\n" + HelpText).c_str());
    if (std::holds_alternative<VersionRequested>(parsed))
        return Print(VersionText);
    if (const auto* error = std::get_if<UsageError>(&parsed)) {
        std::fprintf(stderr, "tembrel-cli: %s\n%s", error->message.c_str(), UsageText);
        return ExitUsage;
    }
    return RunPort(std::get<CliOptions>(parsed));
}

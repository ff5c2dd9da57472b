// tembrel-cli: one tembrel port without a window, for scripts, servers and tests.

#include "cli/cli_options.h"
#include "cli/console_window.h"
#include "cli/device_lines.h"
#include "cli/line_output.h"
#include "cli/stats_line.h"
#include "engine/local_address.h"
#include "engine/port_engine.h"
#include "engine/port_kind_table.h"

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <fcntl.h>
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
    limits.linesFromStdin = options.single && KindSends(options.kind);
    limits.linesAwaitConnection = options.kind == PortKind::TcpClient;
    limits.quickSendFormat = options.port.messages[0].format;
    limits.reconnect = options.reconnect;
    limits.replyTimes = KindSends(options.kind);
    limits.expect = options.expect;
    limits.expectTimeout = options.timeout;

    std::shared_ptr<const PortCounters> counters;
    std::shared_ptr<const ReplyTimes> replyTimes;
    cli::RunEnd end = cli::RunEnd::Done;
    {
        PortEngine engine(options.kind, window, localAddress);
        counters = engine.SharedCounters();
        replyTimes = engine.SharedReplyTimes();
        engine.SetDisplaySettings(options.display);
        // Copied before the start, so that a recording names the port by them.
        engine.ApplySettings(false, options.port, options.line);
        if (options.count)
            engine.WatchArrivals(static_cast<std::uint64_t>(*options.count));
        engine.Connections().SetSendTarget(options.toClient);
        if (options.recording) {
            try {
                engine.StartCapture(options.recording->path, options.recording->format);
            } catch (const CaptureFileError& failure) {
                std::fprintf(stderr, "tembrel-cli: cannot record: %s\n", failure.what());
                return cli::ExitPortFailed;
            }
        }
        engine.ApplySettings(true, options.port, options.line);
        if (KindSends(options.kind) && !options.single)
            engine.SendCommand(); // start cycling at once
        end = window.Run(engine, limits);
    } // the port's threads have ended and its recording is written
    if (options.stats)
        cli::WriteStats(counters->Read(), limits.replyTimes ? std::optional(replyTimes->Figures()) : std::nullopt);
    return end == cli::RunEnd::Done && !window.RecordingLost() ? cli::ExitOk : cli::ExitPortFailed;
}

// A standard stream that was closed keeps its number taken, so that no pipe or socket of ours
// gets it: opened the wrong way round, a use of it still fails as it would have.
void HoldClosedStandardStreams()
{
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF)
            continue;
        const int held = ::open("/dev/null", (fd == STDIN_FILENO ? O_WRONLY : O_RDONLY) | O_CLOEXEC);
        if (held >= 0 && held != fd) {
            ::dup2(held, fd);
            ::close(held);
        }
    }
}

// Writes `text` to stdout; a failed write is told on stderr and fails the program.
int Print(const char* text)
{
    if (std::fputs(text, stdout) >= 0 && std::fflush(stdout) == 0)
        return tembrel::cli::ExitOk;
    std::fputs(tembrel::cli::OutputFailedText(errno).c_str(), stderr);
    return tembrel::cli::ExitPortFailed;
}

} // namespace

int main(int argc, char** argv)
{
    using namespace tembrel::cli;
    HoldClosedStandardStreams();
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
    const auto& options = std::get<CliOptions>(parsed);
    if (options.listDevices)
        return Print(DeviceLines(tembrel::ListSerialDevices({}), options.encoding).c_str());
    return RunPort(options);
}

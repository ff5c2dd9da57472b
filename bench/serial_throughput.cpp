// How fast a serial port reads a line that delivers as fast as it can: the far end of a
// socat pseudo-terminal pair is written without pause, and the port's end is read
//   - by a plain poll-and-read loop (the reference: what the pair itself carries),
//   - by the serial worker of a port engine (its display pump shows what it can; the rest
//     is dropped at the display queue, as in the program),
//   - by tembrel-cli serial (the whole program, display written to a pipe).
// The writer can only go as fast as the reader takes bytes out, so bytes fed per second is
// the reader's rate. Pseudo-terminals have no baud rate: this measures the readers.
//
//   serial_throughput SECONDS        (tembrel-cli is $TEMBREL_CLI)

#include "engine/port_engine.h"
#include "fixtures/cli_process.h"
#include "fixtures/pty_pair.h"
#include "fixtures/wait_until.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <string>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// A window that takes everything at once and keeps nothing.
class DiscardingWindow : public tembrel::PortWindow {
public:
    void PostMessage(int) override {}
    void AppendText(std::string_view) override {}
    void AppendSeparated(std::string_view) override {}
    void ShowMessage(int, int osError) override { failed = osError == 0 ? -1 : osError; }
    void SetTimer(std::chrono::milliseconds) override {}
    void KillTimer() override {}
    std::atomic<int> failed{0};
};

int OpenRaw(const std::string& device)
{
    const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
        termios raw{};
        ::tcgetattr(fd, &raw);
        ::cfmakeraw(&raw);
        ::tcsetattr(fd, TCSANOW, &raw);
    }
    return fd;
}

// Writes the far end of `pair` as fast as it takes bytes for `seconds`; bytes per second.
double Feed(const tembrel::test::PtyPair& pair, double seconds, const std::function<void()>& meanwhile = {})
{
    const int farEnd = OpenRaw(pair.second());
    if (farEnd < 0) {
        std::perror("serial_throughput: far end");
        std::exit(2);
    }
    std::string chunk(65536, '\0');
    for (std::size_t i = 0; i < chunk.size(); ++i)
        chunk[i] = static_cast<char>('a' + i % 26);
    long long fed = 0;
    const auto start = Clock::now();
    const auto end = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    while (Clock::now() < end) {
        const ssize_t n = ::write(farEnd, chunk.data(), chunk.size());
        if (n > 0) {
            fed += n;
        } else if (errno == EAGAIN) {
            // Pseudo-terminals do not always wake a writer when room appears: short slices.
            pollfd wait{farEnd, POLLOUT, 0};
            ::poll(&wait, 1, 1);
        }
        if (meanwhile)
            meanwhile();
    }
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    ::close(farEnd);
    return static_cast<double>(fed) / elapsed;
}

double PlainReadLoop(double seconds)
{
    tembrel::test::PtyPair pair;
    const int fd = OpenRaw(pair.first());
    std::atomic<bool> stop{false};
    std::thread reader([&] {
        char buffer[65536];
        while (!stop.load()) {
            pollfd wait{fd, POLLIN, 0};
            if (::poll(&wait, 1, 100) > 0)
                while (::read(fd, buffer, sizeof buffer) > 0) {
                }
        }
    });
    const double rate = Feed(pair, seconds);
    stop = true;
    reader.join();
    ::close(fd);
    return rate;
}

double ThroughTheWorker(double seconds)
{
    using namespace tembrel;
    test::PtyPair pair;
    DiscardingWindow window;
    double rate = 0;
    {
        PortEngine engine(PortKind::Serial1, window, 0x7F000001);
        SerialLineSettings line = SerialLineSettings::ForLine(0);
        line.devicePath = pair.first();
        line.sendMode = SendMode::SingleStep;
        PortSettings settings;
        settings.portKind = PortKind::Serial1;
        engine.ApplySettings(true, settings, line);
        rate = Feed(pair, seconds);
        if (window.failed.load() != 0) {
            std::fprintf(stderr, "serial_throughput: the port did not open\n");
            std::exit(2);
        }
    } // the engine's destructor stops the port and joins its threads
    return rate;
}

double ThroughTheCli(double seconds)
{
    using namespace tembrel::test;
    PtyPair pair;
    CliProcess cli({"serial", "--device", pair.first(), "--raw", "--hide-marks", "--display", "hex"});
    if (!WaitUntil([&] { return cli.HasOpen(pair.first()) || !cli.Running(); }) || !cli.Running()) {
        std::fprintf(stderr, "serial_throughput: the port did not open: %s\n", cli.Stderr().c_str());
        std::exit(2);
    }
    const double rate = Feed(pair, seconds, [&] { cli.Stdout(); }); // drain the display
    cli.Signal(SIGINT);
    cli.WaitForExit();
    return rate;
}

} // namespace

int main(int argc, char** argv)
{
    const double seconds = argc > 1 ? std::atof(argv[1]) : 3.0;
    constexpr double MB = 1e6;
    const double plain = PlainReadLoop(seconds);
    const double worker = ThroughTheWorker(seconds);
    const double cli = ThroughTheCli(seconds);
    std::printf("serial read over a pty pair, %.1f s each:\n", seconds);
    std::printf("  plain read loop      %8.2f MB/s\n", plain / MB);
    std::printf("  serial worker        %8.2f MB/s   (%.0f %% of the plain loop)\n", worker / MB,
                100.0 * worker / plain);
    std::printf("  tembrel-cli serial   %8.2f MB/s   (%.0f %% of the plain loop)\n", cli / MB, 100.0 * cli / plain);
    return 0;
}

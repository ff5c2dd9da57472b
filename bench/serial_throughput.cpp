// How many bytes a tembrel-cli serial port reads and shows when the far end of a pseudo-
// terminal pair writes as fast as the line takes them. Pseudo-terminals have no baud rate:
// this measures the port's poll loop, display queue and pump, not a line.
//
//   serial_throughput SECONDS        (the binary is $TEMBREL_CLI)

#include "fixtures/cli_process.h"
#include "fixtures/pty_pair.h"
#include "fixtures/wait_until.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <unistd.h>

int main(int argc, char** argv)
{
    using namespace tembrel::test;
    using Clock = std::chrono::steady_clock;
    const double seconds = argc > 1 ? std::atof(argv[1]) : 3.0;

    PtyPair pair;
    // Raw hexadecimal without marks: every shown payload byte is exactly "xx ".
    CliProcess cli({"serial", "--device", pair.first(), "--raw", "--hide-marks", "--display", "hex"});
    if (!WaitUntil([&] { return cli.HasOpen(pair.first()) || !cli.Running(); }) || !cli.Running()) {
        std::fprintf(stderr, "serial_throughput: the port did not open: %s\n", cli.Stderr().c_str());
        return 2;
    }
    const int farEnd = ::open(pair.second().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (farEnd < 0) {
        std::perror("serial_throughput: far end");
        return 2;
    }

    std::string chunk(4096, '\0');
    for (std::size_t i = 0; i < chunk.size(); ++i)
        chunk[i] = static_cast<char>('a' + i % 26);
    long long fed = 0;
    const auto start = Clock::now();
    const auto end = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    while (Clock::now() < end) {
        const ssize_t n = ::write(farEnd, chunk.data(), chunk.size());
        if (n > 0)
            fed += n;
        else if (errno == EAGAIN) {
            pollfd wait{farEnd, POLLOUT, 0};
            ::poll(&wait, 1, 10);
        }
        cli.Stdout(); // drain the display
    }
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    cli.Signal(SIGINT);
    cli.WaitForExit();
    ::close(farEnd);

    const std::string& out = cli.Stdout();
    long long lineStarts = 0;
    for (std::size_t at = out.find("\r\n"); at != std::string::npos; at = out.find("\r\n", at + 2))
        ++lineStarts;
    const long long shown = (static_cast<long long>(out.size()) - 2 * lineStarts) / 3;
    std::printf("serial over a pty pair for %.1f s: fed %lld bytes (%.0f B/s), shown %lld payload bytes "
                "(%.0f B/s); %lld new lines (a stream without pauses is one message)\n",
                elapsed, fed, static_cast<double>(fed) / elapsed, shown, static_cast<double>(shown) / elapsed,
                lineStarts);
    return 0;
}

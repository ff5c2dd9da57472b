// How closely tembrel-cli's cyclic sending keeps its interval: runs
//   tembrel-cli send --to 127.0.0.1:PORT --interval MS --seconds S
// against a counting receiver of its own on 127.0.0.1 and prints messages received against
// the S * 1000 / MS expected. The binary is $TEMBREL_CLI.
// Alongside, a bare timer loop with the same rule as timer 1 (keep the phase, skip the ticks
// a stall has passed, never catch up) counts its own ticks: the share of ticks this machine
// lets any such timer keep, to read the port's figure against. The port's own count of the
// ticks it skipped (cycle_missed in --stats) accounts for the rest.
//
//   cyclic_accuracy MS S MIN_PERCENT [MAX_PERCENT]

#include "cli/cli_test_support.h"
#include "fixtures/cli_process.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

int main(int argc, char** argv)
{
    using namespace tembrel::test;
    if (argc < 4) {
        std::fprintf(stderr, "usage: cyclic_accuracy MS SECONDS MIN_PERCENT [MAX_PERCENT]\n");
        return 2;
    }
    const std::string interval = argv[1];
    const std::string seconds = argv[2];
    const double minPercent = std::atof(argv[3]);
    const double maxPercent = argc > 4 ? std::atof(argv[4]) : 1e9;
    const long expected = std::lround(std::atof(argv[2]) * 1000.0 / std::atof(argv[1]));

    UdpSocket receiver;
    if (!receiver.Bind()) {
        std::perror("cyclic_accuracy: bind");
        return 2;
    }
    const int bigBuffer = 4 << 20;
    ::setsockopt(receiver.Fd(), SOL_SOCKET, SO_RCVBUF, &bigBuffer, sizeof bigBuffer);

    CliProcess cli({"send", "--to", "127.0.0.1:" + std::to_string(receiver.LocalPort()), "--interval", interval,
                    "--seconds", seconds, "--hex", "01", "--stats"});
    std::atomic<bool> senderRunning{true};
    long baselineTicks = 0;
    std::thread baseline([&] {
        using Clock = std::chrono::steady_clock;
        const auto period = std::chrono::milliseconds(std::atol(argv[1]));
        auto due = Clock::now() + period;
        while (senderRunning.load()) {
            std::this_thread::sleep_until(due);
            const auto now = Clock::now();
            ++baselineTicks;
            due += period;
            if (due <= now)
                due = now + period;
        }
    });
    long received = 0;
    // Count until the sender has ended, then take what is still queued.
    while (cli.Running()) {
        if (receiver.Receive(std::chrono::milliseconds(50)))
            ++received;
        cli.Stdout(); // keep the display's pipe drained, or the sender would stall on it
    }
    senderRunning.store(false);
    baseline.join();
    while (receiver.Receive(std::chrono::milliseconds(100)))
        ++received;
    const std::optional<int> exitCode = cli.WaitForExit();
    std::size_t shown = 0;
    for (const char c : cli.Stdout())
        shown += c == '\n';

    const double percent = 100.0 * static_cast<double>(received) / static_cast<double>(expected);
    const bool met = percent >= minPercent && percent <= maxPercent;
    char goal[64];
    if (argc > 4)
        std::snprintf(goal, sizeof goal, "%g%% to %g%%", minPercent, maxPercent);
    else
        std::snprintf(goal, sizeof goal, "at least %g%%", minPercent);
    std::printf("cyclic send --interval %s --seconds %s: received %ld of %ld expected (%.1f%%), shown %zu; "
                "goal %s: %s\n",
                interval.c_str(), seconds.c_str(), received, expected, percent, shown, goal, met ? "met" : "MISSED");
    std::printf("  a bare timer loop meanwhile kept %ld of %ld ticks (%.1f%%)\n", baselineTicks, expected,
                100.0 * static_cast<double>(baselineTicks) / static_cast<double>(expected));
    const std::string& err = cli.Stderr();
    const std::size_t missedAt = err.find("cycle_missed=");
    if (missedAt != std::string::npos) {
        const long missed = std::atol(err.c_str() + missedAt + std::strlen("cycle_missed="));
        std::printf("  the port counted %ld ticks skipped after stalls (cycle_missed): received + skipped = %.1f%%\n",
                    missed, 100.0 * static_cast<double>(received + missed) / static_cast<double>(expected));
    }
    if (exitCode != 0)
        std::printf("  tembrel-cli ended with %d: %s\n", exitCode.value_or(-1), cli.Stderr().c_str());
    return 0;
}

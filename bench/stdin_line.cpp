// How long tembrel-cli takes to read and send one very long stdin line: runs
//   tembrel-cli send --to 127.0.0.1:PORT --single --hex 01
// writes a line of MEGABYTES of hexadecimal digits and prints the time until its send (the
// first 800 bytes) arrives. A line read in linear time takes about twice as long at twice the
// size. The binary is $TEMBREL_CLI.
//
//   stdin_line MEGABYTES...

#include "cli/cli_test_support.h"
#include "fixtures/cli_process.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    using namespace tembrel::test;
    using Clock = std::chrono::steady_clock;
    if (argc < 2) {
        std::fprintf(stderr, "usage: stdin_line MEGABYTES...\n");
        return 2;
    }
    for (int i = 1; i < argc; ++i) {
        const long megabytes = std::atol(argv[i]);
        UdpSocket receiver;
        if (!receiver.Bind()) {
            std::perror("stdin_line: bind");
            return 2;
        }
        CliProcess cli(SendArgs(receiver.LocalPort(), {"--single", "--hex", "01"}));
        const std::string line = Repeat("5a", static_cast<int>(megabytes * 1024 * 1024 / 2)) + "\n";
        const auto start = Clock::now();
        cli.WriteStdin(line);
        const std::optional<std::string> datagram = receiver.Receive(std::chrono::seconds(120));
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        if (datagram != std::string(800, '\x5a')) {
            std::printf("  %4ld MB line: its send did not come: %s\n", megabytes, cli.Stderr().c_str());
            return 1;
        }
        std::printf("  %4ld MB line: %.3f s to read and send\n", megabytes, seconds);
    }
    return 0;
}

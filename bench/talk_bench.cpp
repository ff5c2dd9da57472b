// Talking to a device, measured through the real tembrel-cli ($TEMBREL_CLI) on 127.0.0.1 and
// on pseudo-terminals whose master side the bench holds:
//   talk_bench cycle SECONDS       a 1 ms cycle with CRC-16 and a counter beside one without,
//                                  both running at once, each counted by its own receiver
//   talk_bench reply-udp N         a reply rule on a UDP receive port, asked N times
//   talk_bench reply-pty N         a reply rule on a serial port over a pty, asked N times
//   talk_bench reply-tcp N         a reply rule on a TCP server port, asked N times by one of
//                                  two clients
//   talk_bench reply-times N MS    a serial port's reply times against a peer that answers
//                                  after MS ms, beside the peer's own measurement
// The request-to-reply times are taken at the asking peer: they hold the two transfers as
// well as the port's own time from arrival to write, so they are an upper bound of it.

#include "cli/cli_test_support.h"
#include "cli/serial_far_end.h"
#include "fixtures/cli_process.h"
#include "fixtures/tcp_peer.h"

#include <algorithm>
#include <cmath>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace tembrel::test;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Nearest rank.
double Percentile(std::vector<double> values, double share)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const auto rank = static_cast<std::size_t>(std::max(0.0, share * static_cast<double>(values.size()) - 1e-9));
    return values[std::min(rank, values.size() - 1)];
}

void PrintTimes(const char* what, const std::vector<double>& ms, double goalP50, double goalP99)
{
    const double p50 = Percentile(ms, 0.5), p99 = Percentile(ms, 0.99);
    std::printf("%s: %zu answers, p50 %.3f ms, p99 %.3f ms, max %.3f ms; goal p50 < %g ms, p99 < %g ms: %s\n", what,
                ms.size(), p50, p99, ms.empty() ? 0.0 : *std::max_element(ms.begin(), ms.end()), goalP50, goalP99,
                !ms.empty() && p50 < goalP50 && p99 < goalP99 ? "met" : "MISSED");
}

int Cycle(double seconds)
{
    const long expected = std::lround(seconds * 1000.0);
    struct Port {
        const char* name;
        std::vector<std::string> fields;
        UdpSocket receiver;
        long received = 0;
        std::unique_ptr<CliProcess> cli;
    };
    Port ports[2] = {{"plain", {}, {}, 0, nullptr},
                     {"with crc16-modbus and a 2-byte counter", {"--checksum", "crc16-modbus", "--counter", "6:2"}, {}, 0, nullptr}};
    for (Port& p : ports) {
        p.receiver.Bind();
        const int bigBuffer = 4 << 20;
        ::setsockopt(p.receiver.Fd(), SOL_SOCKET, SO_RCVBUF, &bigBuffer, sizeof bigBuffer);
    }
    for (Port& p : ports) {
        std::vector<std::string> args{"send", "--to", "127.0.0.1:" + std::to_string(p.receiver.LocalPort()),
                                      "--interval", "1", "--seconds", std::to_string(seconds), "--hex",
                                      "01 02 03 04 05 06"};
        args.insert(args.end(), p.fields.begin(), p.fields.end());
        p.cli = std::make_unique<CliProcess>(args);
    }
    for (bool running = true; running;) {
        running = false;
        for (Port& p : ports) {
            while (p.receiver.Receive(0ms))
                ++p.received;
            p.cli->Stdout();
            running = running || p.cli->Running();
        }
        std::this_thread::sleep_for(5ms);
    }
    for (Port& p : ports)
        while (p.receiver.Receive(100ms))
            ++p.received;
    const double plain = 100.0 * static_cast<double>(ports[0].received) / static_cast<double>(expected);
    const double fielded = 100.0 * static_cast<double>(ports[1].received) / static_cast<double>(expected);
    for (const Port& p : ports)
        std::printf("1 ms cycle, %s: received %ld of %ld expected (%.1f%%)\n", p.name, p.received, expected,
                    100.0 * static_cast<double>(p.received) / static_cast<double>(expected));
    std::printf("  goal: the same count with the fields as without (within 1%%): %s\n",
                std::abs(plain - fielded) <= 1.0 ? "met" : "MISSED");
    return 0;
}

int ReplyUdp(int count)
{
    const std::uint16_t port = FreeUdpPort();
    CliProcess device({"receive", "--port", std::to_string(port), "--reply", "'REQ'='ANSWER'", "--rule1", "hide,gt,0"});
    if (!WaitForReceivePort(device, port)) {
        std::fprintf(stderr, "talk_bench: %s\n", device.Stderr().c_str());
        return 1;
    }
    LoopbackUdpSocket peer;
    std::vector<double> times;
    for (int i = 0; i < count; ++i) {
        const auto asked = Clock::now();
        peer.SendTo("REQ", port);
        if (!peer.Receive(1s))
            continue;
        times.push_back(Ms(Clock::now() - asked));
        device.Stdout();
        std::this_thread::sleep_for(2ms);
    }
    PrintTimes("reply rule, UDP receive port on 127.0.0.1, request to reply at the peer", times, 1, 5);
    return 0;
}

// Whether tembrel-cli runs; says why on stderr when it does not.
bool Started(CliProcess& cli)
{
    if (!cli.Running())
        std::fprintf(stderr, "tembrel-cli did not start: %s\n", cli.Stderr().c_str());
    return cli.Running();
}

// A pseudo-terminal whose master the bench holds as the far end of the line: nothing between
// the two ends. (A socat pair relays through a process of its own, which would add its own
// latency to every figure, twice per answer.)
class DirectPty {
public:
    DirectPty() : master_(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC))
    {
        char name[64];
        if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0 ||
            ::ptsname_r(master_, name, sizeof name) != 0)
            throw std::runtime_error("talk_bench: no pseudo-terminal");
        line_ = name;
    }
    ~DirectPty() { ::close(master_); }
    DirectPty(const DirectPty&) = delete;
    DirectPty& operator=(const DirectPty&) = delete;

    int Master() const { return master_; }
    const std::string& Line() const { return line_; }

    // Reads from the master until `size` bytes have come or a second passes; how many came.
    std::size_t ReadAtLeast(std::size_t size)
    {
        char buffer[256];
        std::size_t got = 0;
        pollfd wait{master_, POLLIN, 0};
        while (got < size && ::poll(&wait, 1, 1000) == 1) {
            const ssize_t n = ::read(master_, buffer, sizeof buffer);
            if (n <= 0)
                break;
            got += static_cast<std::size_t>(n);
        }
        return got;
    }

private:
    int master_;
    std::string line_;
};

int ReplyPty(int count)
{
    DirectPty pty;
    auto device = LaunchSerial(pty.Line(), {"--reply", "'REQ'='ANSWER'", "--single", "--hide-sent", "--rule1", "hide,gt,0"});
    if (!Started(*device))
        return 1;
    std::this_thread::sleep_for(100ms);
    std::vector<double> times;
    for (int i = 0; i < count; ++i) {
        const auto asked = Clock::now();
        if (::write(pty.Master(), "REQ", 3) != 3 || pty.ReadAtLeast(6) < 6)
            continue;
        times.push_back(Ms(Clock::now() - asked));
        device->Stdout();
        std::this_thread::sleep_for(30ms); // a quiet line: the next request is a message of its own
    }
    PrintTimes("reply rule, serial port on a pty, request to reply at the peer", times, 1, 5);
    return 0;
}

int ReplyTcp(int count)
{
    const std::uint16_t port = ClosedTcpPort();
    CliProcess device({"tcp-server", "--port", std::to_string(port), "--bind", "127.0.0.1", "--single", "--reply",
                       "'REQ'='ANSWER'", "--rule1", "hide,gt,0"});
    TcpPeer bystander; // connected, never asking: the server must not slow down for it
    TcpPeer peer;
    if (!bystander.ConnectWhenListening(port) || !peer.Connect(port)) {
        std::fprintf(stderr, "talk_bench: %s\n", device.Stderr().c_str());
        return 1;
    }
    std::vector<double> times;
    for (int i = 0; i < count; ++i) {
        const auto asked = Clock::now();
        peer.Send("REQ");
        if (peer.Read(6, 1s).size() < 6)
            continue;
        times.push_back(Ms(Clock::now() - asked));
        device.Stdout();
        std::this_thread::sleep_for(2ms);
    }
    PrintTimes("reply rule, TCP server port on 127.0.0.1, request to reply at the client", times, 1, 5);
    const std::size_t strayBytes = bystander.Read(1, 100ms).size();
    std::printf("  replies that reached the other client: %zu bytes\n", strayBytes);
    return 0;
}

// The peer at the far end of the line answers each request after `delay`, and measures the
// time from the request's arrival to its answer's write; tembrel measures from the request's
// write to the answer's arrival.
int ReplyTimes(int count, int delayMs)
{
    DirectPty pty;
    const int peer = pty.Master();
    auto cli = LaunchSerial(pty.Line(), {"-a", "ask", "--single", "--stats", "--timeout", "1000", "--hide-sent"});
    if (!Started(*cli))
        return 1;
    std::this_thread::sleep_for(100ms);
    std::vector<double> peerTimes;
    const auto delay = std::chrono::milliseconds(delayMs);
    for (int i = 0; i < count; ++i) {
        cli->WriteStdin("\n");
        char request[16];
        std::size_t got = 0;
        Clock::time_point arrived{};
        while (got < 3) {
            const ssize_t n = ::read(peer, request + got, sizeof request - got);
            if (n <= 0)
                break;
            if (got == 0)
                arrived = Clock::now();
            got += static_cast<std::size_t>(n);
        }
        while (Clock::now() < arrived + delay) {
        }
        const auto answered = Clock::now();
        if (::write(peer, "ok", 2) != 2)
            break;
        peerTimes.push_back(Ms(answered - arrived));
        cli->Stdout();
        std::this_thread::sleep_for(30ms);
    }
    cli->CloseStdin();
    cli->WaitForExit(10s);
    const auto figure = [&](const char* name) { return std::atof(StatsFigure(cli->Stderr(), name).value_or("0").c_str()); };
    const double p50 = figure("reply_ms_p50"), p99 = figure("reply_ms_p99");
    const double peerP50 = Percentile(peerTimes, 0.5), peerP99 = Percentile(peerTimes, 0.99);
    std::printf("reply times, serial port on a pty, a peer answering after %d ms: tembrel p50 %.3f ms, p99 %.3f ms "
                "(%s answers); the peer's own p50 %.3f ms, p99 %.3f ms; goal within 0.2 ms: %s\n",
                delayMs, p50, p99, StatsFigure(cli->Stderr(), "replies").value_or("?").c_str(), peerP50, peerP99,
                std::abs(p50 - peerP50) <= 0.2 ? "met" : "MISSED");
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "cycle" && argc > 2)
        return Cycle(std::atof(argv[2]));
    if (mode == "reply-udp" && argc > 2)
        return ReplyUdp(std::atoi(argv[2]));
    if (mode == "reply-pty" && argc > 2)
        return ReplyPty(std::atoi(argv[2]));
    if (mode == "reply-tcp" && argc > 2)
        return ReplyTcp(std::atoi(argv[2]));
    if (mode == "reply-times" && argc > 3)
        return ReplyTimes(std::atoi(argv[2]), std::atoi(argv[3]));
    std::fprintf(stderr, "usage: talk_bench cycle SECONDS | reply-udp N | reply-pty N | reply-tcp N |\n"
                         "       reply-times N MS\n");
    return 2;
}

// TCP ports measured on 127.0.0.1, each beside a reference in the same run:
//
//   tcp_bench throughput SECONDS
//       a server of the bench's own writes to its one client as fast as the client reads;
//       the client is `socat -u TCP:... -` (the reference, output to /dev/null), then
//       tembrel-cli tcp-client (display to /dev/null), then the same recording to pcapng,
//       which holds the stream back to what the disk takes. Bytes per second fed, and how
//       many of them the recording holds.
//   tcp_bench clients N RATE SECONDS
//       tembrel-cli tcp-server in its default display with N clients, each sending RATE
//       messages a second: its CPU (a share of one core) and its counts.
//   tcp_bench accept COUNT
//       connect-to-accept on 127.0.0.1: from a client's connect() until a TCP server port
//       has taken the connection (its connection record counts it), beside a plain blocking
//       accept loop; median and 99th percentile.
//
// tembrel-cli is $TEMBREL_CLI. Figures only: nothing is asserted.

#include "engine/port_engine.h"
#include "fixtures/capture_files.h"
#include "fixtures/cli_process.h"
#include "fixtures/tcp_peer.h"
#include "fixtures/wait_until.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace tembrel;
using namespace tembrel::test;

[[noreturn]] void Fail(const std::string& what)
{
    std::fprintf(stderr, "tcp_bench: %s\n", what.c_str());
    std::exit(2);
}

// Writes to the first client that connects to `server` as fast as it reads, for `seconds`;
// bytes per second.
double Feed(TcpServer& server, double seconds)
{
    TcpPeer client = server.Accept(std::chrono::seconds(10));
    if (!client.IsOpen())
        Fail("no client connected");
    std::string chunk(1 << 16, '\0');
    for (std::size_t i = 0; i < chunk.size(); ++i)
        chunk[i] = static_cast<char>(i * 7);
    long long fed = 0;
    const auto start = Clock::now();
    const auto end = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    while (Clock::now() < end) {
        const ssize_t n = ::send(client.Fd(), chunk.data(), chunk.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            fed += n;
            continue;
        }
        if (n < 0 && errno != EAGAIN)
            Fail(std::string("feeding: ") + std::strerror(errno));
        pollfd wait{client.Fd(), POLLOUT, 0};
        ::poll(&wait, 1, 10);
    }
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    return static_cast<double>(fed) / elapsed;
}


// Feeds tembrel-cli tcp-client (with `extra` options) flat out for `seconds`; bytes/s, and its
// stderr at the end.
double FeedClient(double seconds, const std::vector<std::string>& extra, std::string& stderrText)
{
    TcpServer server;
    CliSetup discard;
    discard.stdoutPath = "/dev/null";
    // --reconnect: the end of the feed is not a failure here.
    std::vector<std::string> args{"tcp-client", "--to", "127.0.0.1:" + std::to_string(server.Port()), "--single",
                                  "--raw", "--reconnect", "--stats"};
    args.insert(args.end(), extra.begin(), extra.end());
    CliProcess cli(args, discard);
    const double rate = Feed(server, seconds);
    cli.Signal(SIGTERM);
    if (cli.WaitForExit(std::chrono::seconds(60)) != 0)
        Fail("tembrel-cli tcp-client failed: " + cli.Stderr());
    stderrText = cli.Stderr();
    return rate;
}

void Throughput(double seconds)
{
    constexpr double MB = 1e6;
    double reference = 0;
    {
        TcpServer server;
        CliSetup discard;
        discard.stdoutPath = "/dev/null";
        CliProcess socat({"-u", "TCP:127.0.0.1:" + std::to_string(server.Port()), "-"}, discard, "/usr/bin/socat");
        reference = Feed(server, seconds);
    }
    std::string stats;
    const double ours = FeedClient(seconds, {}, stats);
    const ScratchFolder folder;
    const std::string path = folder.File("stream.pcapng");
    const double recording = FeedClient(seconds, {"--capture", path}, stats);
    const long long recorded = test::PcapngTcpPayloadBytes(path);
    std::printf("a TCP stream on 127.0.0.1 read flat out, %.1f s each:\n", seconds);
    std::printf("  socat -u TCP:... -            %9.1f MB/s\n", reference / MB);
    std::printf("  tembrel-cli tcp-client        %9.1f MB/s   (%.0f %% of socat; goal >= 80 %%)\n", ours / MB,
                100.0 * ours / reference);
    // A recording holds the stream back to what the disk takes, and loses nothing.
    std::printf("  the same, recording to pcapng %9.1f MB/s   (%.0f %% of socat)\n", recording / MB,
                100.0 * recording / reference);
    std::printf("  recorded                      %9.1f MB of %.1f MB fed   %s", static_cast<double>(recorded) / MB,
                recording * seconds / MB, stats.c_str());
}

// CPU seconds (user + system) that process `pid` has used.
double CpuSeconds(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int i = 3; fields >> field; ++i) {
        if (i == 14)
            utime = std::stoull(field);
        if (i == 15) {
            stime = std::stoull(field);
            break;
        }
    }
    return static_cast<double>(utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

void ManyClients(int count, int rate, double seconds)
{
    const std::uint16_t port = ClosedTcpPort();
    CliSetup discard;
    discard.stdoutPath = "/dev/null";
    CliProcess cli({"tcp-server", "--port", std::to_string(port), "--bind", "127.0.0.1", "--single", "--sender",
                    "--max-clients", std::to_string(count), "--stats"},
                   discard);
    std::vector<TcpPeer> clients(static_cast<std::size_t>(count));
    for (auto& client : clients)
        if (!client.ConnectWhenListening(port))
            Fail("cannot connect: " + cli.Stderr());
    const std::string message = "temperature=21.5;humidity=40"; // a small device report
    const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / rate));
    const double cpuBefore = CpuSeconds(cli.Pid());
    const auto start = Clock::now();
    long long sent = 0;
    // Each client's sends spread over the period, so the server sees a steady flow.
    for (auto due = start; due < start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
         due += period) {
        for (std::size_t i = 0; i < clients.size(); ++i) {
            std::this_thread::sleep_until(due + period * static_cast<long>(i) / static_cast<long>(clients.size()));
            clients[i].Send(message);
            ++sent;
        }
        cli.Stdout();
    }
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    const double cpu = CpuSeconds(cli.Pid()) - cpuBefore;
    cli.Signal(SIGTERM);
    cli.WaitForExit(std::chrono::seconds(30));
    std::printf("tembrel-cli tcp-server, %d clients each sending %d messages/s for %.0f s (%lld sent):\n", count, rate,
                seconds, sent);
    std::printf("  CPU %.1f %% of a core   %s", 100.0 * cpu / elapsed, cli.Stderr().c_str());
}

// A window that notes nothing: the bench reads the engine's connection record.
class QuietWindow : public PortWindow {
public:
    void PostMessage(int) override {}
    void AppendText(std::string_view) override {}
    void AppendSeparated(std::string_view) override {}
    void ShowMessage(int, int) override { Fail("the server port did not open"); }
    void SetTimer(std::chrono::milliseconds) override {}
    void KillTimer() override {}
};

void Report(const char* what, std::vector<double>& micros)
{
    std::sort(micros.begin(), micros.end());
    std::printf("  %-28s median %7.1f µs   p99 %7.1f µs\n", what, micros[micros.size() / 2],
                micros[micros.size() * 99 / 100]);
}

void ConnectToAccept(int count)
{
    std::vector<double> plain, port;
    {
        TcpServer server;
        std::atomic<int> accepted{0};
        std::thread acceptor([&] {
            std::vector<TcpPeer> taken;
            for (int i = 0; i < count; ++i) {
                taken.push_back(server.Accept());
                accepted.fetch_add(1);
            }
        });
        for (int i = 0; i < count; ++i) {
            TcpPeer client;
            const auto start = Clock::now();
            client.Connect(server.Port());
            while (accepted.load() <= i)
                std::this_thread::yield();
            plain.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        }
        acceptor.join();
    }
    {
        QuietWindow window;
        PortEngine engine(PortKind::TcpServer, window, INADDR_LOOPBACK);
        PortSettings settings;
        settings.portKind = PortKind::TcpServer;
        settings.receivePort = ClosedTcpPort();
        settings.bindAddress = INADDR_LOOPBACK;
        settings.maxClients = count;
        settings.sendMode = SendMode::SingleStep;
        engine.ApplySettings(true, settings, {});
        std::vector<TcpPeer> clients(static_cast<std::size_t>(count));
        if (!clients[0].ConnectWhenListening(static_cast<std::uint16_t>(settings.receivePort)))
            Fail("the server port does not listen");
        WaitUntil([&] { return engine.Connections().Status().clients == 1; });
        for (int i = 1; i < count; ++i) {
            const auto start = Clock::now();
            clients[static_cast<std::size_t>(i)].Connect(static_cast<std::uint16_t>(settings.receivePort));
            while (engine.Connections().Status().clients <= static_cast<std::size_t>(i))
                std::this_thread::yield();
            port.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        }
    }
    std::printf("connect to accept on 127.0.0.1, %d connections:\n", count);
    Report("plain blocking accept loop", plain);
    Report("TCP server port", port);
    std::printf("  (goal: median under 1 ms)\n");
}

} // namespace

int main(int argc, char** argv)
{
    std::signal(SIGPIPE, SIG_IGN);
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "throughput" && argc == 3)
        Throughput(std::atof(argv[2]));
    else if (mode == "clients" && argc == 5)
        ManyClients(std::atoi(argv[2]), std::atoi(argv[3]), std::atof(argv[4]));
    else if (mode == "accept" && argc == 3)
        ConnectToAccept(std::atoi(argv[2]));
    else
        Fail("usage: tcp_bench throughput SECONDS | clients N RATE SECONDS | accept COUNT");
    return 0;
}

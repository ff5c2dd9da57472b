// TCP ports measured on 127.0.0.1, each beside a reference in the same run:
//
//   tcp_bench throughput SECONDS
//       a server of the bench's own writes to its one client as fast as the client reads;
//       the client is `socat -u TCP:... -` (the reference, output to /dev/null), then
//       tembrel-cli tcp-client recording to pcapng (display to /dev/null). Bytes per second
//       fed, and how many of them the recording holds.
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

// The TCP payload bytes of the packets of a pcapng file of raw IPv4 packets.
long long PayloadBytes(const std::string& path)
{
    const std::string file = FileBytes(path);
    long long payload = 0;
    for (std::size_t at = 0; at + 12 <= file.size();) {
        std::uint32_t type = 0, length = 0;
        std::memcpy(&type, &file[at], 4);
        std::memcpy(&length, &file[at + 4], 4);
        if (length < 12)
            break;
        if (type == 6) { // enhanced packet block: captured length at +20, the packet at +28
            std::uint32_t captured = 0;
            std::memcpy(&captured, &file[at + 20], 4);
            const auto* ip = reinterpret_cast<const unsigned char*>(&file[at + 28]);
            const std::size_t headers = (ip[0] & 0x0F) * 4u + (ip[20 + 12] >> 4) * 4u;
            payload += static_cast<long long>(captured - headers);
        }
        at += length;
    }
    return payload;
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
    const ScratchFolder folder;
    const std::string path = folder.File("stream.pcapng");
    double ours = 0;
    std::string stats;
    {
        TcpServer server;
        CliSetup discard;
        discard.stdoutPath = "/dev/null";
        // --reconnect: the end of the feed is not a failure here.
        CliProcess cli({"tcp-client", "--to", "127.0.0.1:" + std::to_string(server.Port()), "--single", "--raw",
                        "--reconnect", "--capture", path, "--stats"},
                       discard);
        ours = Feed(server, seconds);
        cli.Signal(SIGTERM);
        if (cli.WaitForExit(std::chrono::seconds(60)) != 0)
            Fail("tembrel-cli tcp-client failed: " + cli.Stderr());
        stats = cli.Stderr();
    }
    const long long recorded = PayloadBytes(path);
    std::printf("a TCP stream on 127.0.0.1 read flat out, %.1f s each:\n", seconds);
    std::printf("  socat -u TCP:... -            %9.1f MB/s\n", reference / MB);
    std::printf("  tembrel-cli tcp-client        %9.1f MB/s   (%.0f %% of socat; goal >= 80 %%)\n", ours / MB,
                100.0 * ours / reference);
    std::printf("  recorded to pcapng            %9.1f MB of %.1f MB fed   %s", static_cast<double>(recorded) / MB,
                ours * seconds / MB, stats.c_str());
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

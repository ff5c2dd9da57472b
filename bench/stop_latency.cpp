// How long a stop takes: from the request to the port's end, for idle ports of each kind (the
// engine's own threads in this process), four idle receive ports closed together as a window
// closes them, and tembrel-cli from SIGINT to its exit. Each stop comes at a moment spread
// over a second, so a wait on a one-second time-out would show as up to a second.
// Beside them, as the reference, a receive loop of the old kind: a one-second receive
// time-out, the stop flag looked at between receives.
//
//   stop_latency [REPEATS]
// The binary for the CLI rows is $TEMBREL_CLI.

#include "cli/cli_test_support.h"
#include "engine/port_engine.h"
#include "engine/window_messages.h"
#include "fixtures/cli_process.h"
#include "fixtures/pty_pair.h"
#include "transport/blocking_socket.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace tembrel;
using Clock = std::chrono::steady_clock;
using Milliseconds = std::chrono::duration<double, std::milli>;

// A window that notes when its port has stopped.
class StopWatchWindow : public PortWindow {
public:
    void PostMessage(int message) override
    {
        if (message != UM_PORT_STOPPED)
            return;
        std::lock_guard guard(lock_);
        stoppedAt_ = Clock::now();
        stopped_.notify_all();
    }
    void AppendText(std::string_view) override {}
    void AppendSeparated(std::string_view) override {}
    void ShowMessage(int stringId, int) override { std::fprintf(stderr, "stop_latency: port message %d\n", stringId); }
    void SetTimer(std::chrono::milliseconds) override {}
    void KillTimer() override {}

    // When the port stopped; waits for it (at most ten seconds).
    Clock::time_point StoppedAt()
    {
        std::unique_lock guard(lock_);
        stopped_.wait_for(guard, std::chrono::seconds(10), [&] { return stoppedAt_ != Clock::time_point{}; });
        return stoppedAt_;
    }

private:
    std::mutex lock_;
    std::condition_variable stopped_;
    Clock::time_point stoppedAt_{};
};

struct EnginePort {
    StopWatchWindow window;
    PortEngine engine;
    explicit EnginePort(PortKind kind) : engine(kind, window, 0x7F000001) {}
};

// The moment of the `i`th of `n` stops: spread over a second after the port has settled.
std::chrono::milliseconds StopMoment(int i, int n)
{
    return std::chrono::milliseconds(100 + (i * 1000) / n);
}

void Report(const char* what, std::vector<double> milliseconds)
{
    std::sort(milliseconds.begin(), milliseconds.end());
    const double p50 = milliseconds[milliseconds.size() / 2];
    std::printf("  %-52s p50 %7.1f ms   max %7.1f ms\n", what, p50, milliseconds.back());
}

// Stops `count` engine ports of one kind together, each set up by `start`; the time until the
// last has stopped.
double StopEnginePorts(PortKind kind, int count, std::chrono::milliseconds settle,
                       const std::function<void(PortEngine&)>& start)
{
    std::vector<std::unique_ptr<EnginePort>> ports;
    for (int i = 0; i < count; ++i) {
        ports.push_back(std::make_unique<EnginePort>(kind));
        start(ports.back()->engine);
    }
    std::this_thread::sleep_for(settle);
    const auto asked = Clock::now();
    for (auto& port : ports)
        port->engine.ClosePort();
    Clock::time_point last = asked;
    for (auto& port : ports)
        last = std::max(last, port->window.StoppedAt());
    return Milliseconds(last - asked).count();
}

std::vector<double> Repeat(int repeats, const std::function<double(std::chrono::milliseconds)>& once)
{
    std::vector<double> times;
    for (int i = 0; i < repeats; ++i)
        times.push_back(once(StopMoment(i, repeats)));
    return times;
}

void StartReceive(PortEngine& engine)
{
    PortSettings settings;
    settings.receivePort = test::FreeUdpPort();
    engine.ApplySettings(true, settings, {});
}

void StartSend(PortEngine& engine)
{
    PortSettings settings;
    settings.portKind = PortKind::UdpSend;
    settings.destinationAddress = 0x7F000001;
    settings.destinationPort = test::FreeUdpPort();
    settings.sendMode = SendMode::SingleStep;
    engine.ApplySettings(true, settings, {});
}

// The receive loop of old: a one-second time-out, the stop flag looked at between receives.
double OldReceiveLoopStop(std::chrono::milliseconds settle)
{
    CBlockingSocket socket;
    socket.Create(SOCK_DGRAM);
    socket.Bind(MakeSocketAddress(INADDR_ANY, test::FreeUdpPort()));
    std::atomic<bool> stopRequested{false};
    std::thread loop([&] {
        char buffer[1600];
        sockaddr_in from{};
        while (!stopRequested.load()) {
            try {
                socket.ReceiveDatagram(buffer, sizeof buffer, from, 1);
            } catch (const CBlockingSocketException&) {
            }
        }
    });
    std::this_thread::sleep_for(settle);
    const auto asked = Clock::now();
    stopRequested.store(true);
    loop.join();
    return Milliseconds(Clock::now() - asked).count();
}

// tembrel-cli with `arguments`, once `ready` holds, ended by SIGINT: the time until it has
// exited.
double CliStop(const std::vector<std::string>& arguments, std::chrono::milliseconds settle,
               const std::function<bool(test::CliProcess&)>& ready)
{
    test::CliProcess cli(arguments);
    if (!test::WaitUntil([&] { return ready(cli); }))
        std::fprintf(stderr, "stop_latency: tembrel-cli did not get ready: %s\n", cli.Stderr().c_str());
    std::this_thread::sleep_for(settle);
    const auto asked = Clock::now();
    cli.Signal(SIGINT);
    if (cli.WaitForExit(std::chrono::seconds(10)) != 0)
        std::fprintf(stderr, "stop_latency: tembrel-cli did not end well: %s\n", cli.Stderr().c_str());
    return Milliseconds(Clock::now() - asked).count();
}

} // namespace

int main(int argc, char** argv)
{
    const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    Report("idle UDP receive port", Repeat(repeats, [](auto settle) {
               return StopEnginePorts(PortKind::UdpReceive, 1, settle, StartReceive);
           }));
    Report("4 idle UDP receive ports closed together", Repeat(repeats, [](auto settle) {
               return StopEnginePorts(PortKind::UdpReceive, 4, settle, StartReceive);
           }));
    Report("idle UDP send port", Repeat(repeats, [](auto settle) {
               return StopEnginePorts(PortKind::UdpSend, 1, settle, StartSend);
           }));
    {
        test::PtyPair pair;
        Report("idle serial port (pseudo-terminal)", Repeat(repeats, [&](auto settle) {
                   return StopEnginePorts(PortKind::Serial1, 1, settle, [&](PortEngine& engine) {
                       SerialLineSettings line;
                       line.devicePath = pair.first();
                       PortSettings settings;
                       settings.portKind = PortKind::Serial1;
                       engine.ApplySettings(true, settings, line);
                   });
               }));
    }

    Report("tembrel-cli receive, idle, SIGINT to exit", Repeat(repeats, [](auto settle) {
               const std::uint16_t port = test::FreeUdpPort();
               return CliStop({"receive", "--port", std::to_string(port)}, settle,
                              [&](test::CliProcess& cli) { return test::WaitForReceivePort(cli, port); });
           }));
    {
        const std::string folder = std::filesystem::temp_directory_path() / ("stop-latency-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        test::PtyPair pair(folder + "/port", folder + "/far");
        bool gone = false;
        Report("tembrel-cli serial --reconnect --capture, device gone", Repeat(repeats, [&](auto settle) {
                   if (gone)
                       pair.restart();
                   const std::string capture = folder + "/stop.pcapng";
                   return CliStop({"serial", "--device", pair.first(), "--reconnect", "--capture", capture}, settle,
                                  [&](test::CliProcess& cli) {
                                      if (!cli.HasOpen(pair.first()))
                                          return false;
                                      pair.kill();
                                      gone = true;
                                      return true;
                                  });
               }));
        pair.stop();
        std::filesystem::remove_all(folder);
    }

    Report("reference: a receive loop with the old 1 s time-out", Repeat(repeats, OldReceiveLoopStop));
    return 0;
}

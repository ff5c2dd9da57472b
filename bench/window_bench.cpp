// The desktop program's cost and punctuality, measured through the real main window and real
// port windows, on the offscreen platform unless QT_QPA_PLATFORM says otherwise (xcb: under a
// real X server, whose work the offscreen platform hides):
//
//   window_bench display SECONDS        4 UDP receive ports each shown 50 datagrams/s of 32
//                                       bytes: CPU of the process, in % of one core; beside
//                                       it the same ports with no traffic
//   window_bench cycle MS SECONDS       a UDP send port cycling every MS ms: datagrams received
//                                       beside the ticks of a bare absolute-deadline loop
//   window_bench idle SECONDS           8 idle ports (4 receive, 2 send in single step, 2 serial
//                                       on pseudo-terminals): CPU of the process; beside it the
//                                       main window with no port
//   window_bench tcp-server SECONDS     a TCP server port with 100 clients, each sending 10
//                                       messages/s of 32 bytes, shown in the default display:
//                                       CPU of the process and the menu key's answer, beside a
//                                       UDP receive port shown the same 1,000 messages/s
//   window_bench flood SECONDS RATE [show-all]
//                                       4 receive ports each recording to pcapng, flooded with
//                                       RATE datagrams/s of 32 bytes (0: as fast as possible):
//                                       every datagram accounted for, the window's answer to a
//                                       key that opens a menu (p50/p99), the memory it grew by
//
// Traffic goes to 127.0.0.1 only. The bench's own threads (the sender, the counting receiver,
// the bare loop) are measured and left out of the process's figure.
//
// CPU shares are noisy on a busy machine; the counts beside them are not: wake-ups (the
// process's voluntary context switches, and the user-interface thread's among them) and,
// under X, the requests the process sent to the X server (and the server's own CPU when
// TEMBREL_BENCH_X_SERVER_PID names it).
#include "ui/port/port_test_support.h"

#include "flood_accounting.h"
#include "fixtures/pty_pair.h"
#include "fixtures/tcp_peer.h"
#include "res/command_ids.h"
#include "ui/port/child_frame.h"
#include "ui/port/port_session.h"
#include "ui/port/tembrel_view.h"
#include "ui/shell/main_frame.h"
#include "ui/shell/tembrel_app.h"

#include <QApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include <sys/resource.h>
#include <time.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace tembrel;
using namespace tembrel::test;
using Clock = std::chrono::steady_clock;

namespace {

double ProcessCpuSeconds()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double ThreadCpuSeconds()
{
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Times a thread, or the whole process, went to sleep waiting and was woken.
long WakeUps(int who)
{
    rusage usage{};
    ::getrusage(who, &usage);
    return usage.ru_nvcsw;
}

// CPU seconds of another process (the X server), or 0 when it cannot be read.
double OtherProcessCpuSeconds(long pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (pid <= 0 || !std::getline(stat, line) || line.rfind(')') == std::string::npos)
        return 0;
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::string field;
    double ticks = 0;
    // After the name: state is field 3; utime and stime are fields 14 and 15.
    for (int number = 3; number <= 15 && fields >> field; ++number)
        if (number >= 14)
            ticks += std::atof(field.c_str());
    return ticks / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// The X connection of the application, when it runs on X.
xcb_connection_t* XConnection()
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 != nullptr ? x11->connection() : nullptr;
}

// Requests sent on `connection` so far: the sequence number of a request sent now, less
// the requests this counting sent.
unsigned long XRequestsSent(xcb_connection_t* connection)
{
    static unsigned long ownRequests = 0;
    const unsigned long sequence = xcb_no_operation(connection).sequence;
    return sequence - ++ownRequests;
}

// Runs the event loop for `duration` (a real wait, not a spin).
void RunEvents(std::chrono::milliseconds duration)
{
    QEventLoop loop;
    // Precise: a coarse timer may end a long run 5 % early.
    QTimer::singleShot(duration, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

// A thread of the bench that counts its own CPU time, to be left out of the process's.
class BenchThread {
public:
    template <class Body>
    explicit BenchThread(Body body)
        : thread_([this, body] {
              body(running_);
              cpu_.store(ThreadCpuSeconds());
              wakeUps_.store(WakeUps(RUSAGE_THREAD));
          })
    {
    }
    ~BenchThread() { Stop(); }
    // Ends the thread; its CPU seconds.
    double Stop()
    {
        running_.store(false);
        if (thread_.joinable())
            thread_.join();
        return cpu_.load();
    }
    // After Stop: the times it was woken.
    long WakeUpCount() const { return wakeUps_.load(); }

private:
    std::atomic<bool> running_{true};
    std::atomic<double> cpu_{0};
    std::atomic<long> wakeUps_{0};
    std::thread thread_;
};

// What the process cost over a stretch of time, in load-independent counts where it can.
class CostMeter {
public:
    CostMeter()
        : x_(XConnection()), xServer_(std::atol(std::getenv("TEMBREL_BENCH_X_SERVER_PID") != nullptr
                                                    ? std::getenv("TEMBREL_BENCH_X_SERVER_PID")
                                                    : "0"))
    {
        Start();
    }
    void Start()
    {
        wall_ = Clock::now();
        cpu_ = ProcessCpuSeconds();
        wakeUps_ = WakeUps(RUSAGE_SELF);
        uiWakeUps_ = WakeUps(RUSAGE_THREAD);
        xServerCpu_ = OtherProcessCpuSeconds(xServer_);
        if (x_ != nullptr)
            xRequests_ = XRequestsSent(x_);
    }
    // Ends the stretch; the bench's own threads' CPU seconds and wake-ups are left out.
    void Stop(double benchCpu = 0, long benchWakeUps = 0)
    {
        seconds = std::chrono::duration<double>(Clock::now() - wall_).count();
        cpuPercent = 100.0 * std::max(0.0, ProcessCpuSeconds() - cpu_ - benchCpu) / seconds;
        wakeUpsPerSecond = static_cast<double>(WakeUps(RUSAGE_SELF) - wakeUps_ - benchWakeUps) / seconds;
        uiWakeUpsPerSecond = static_cast<double>(WakeUps(RUSAGE_THREAD) - uiWakeUps_) / seconds;
        if (x_ != nullptr)
            xRequestsPerSecond = static_cast<double>(XRequestsSent(x_) - xRequests_) / seconds;
        if (xServer_ > 0)
            xServerPercent = 100.0 * (OtherProcessCpuSeconds(xServer_) - xServerCpu_) / seconds;
    }
    // The counts, for the line under a figure.
    void PrintCounts(const char* what) const
    {
        std::printf("  %s: %.2f %% of a core, %.0f wake-ups/s (user-interface thread %.1f/s)", what, cpuPercent,
                    wakeUpsPerSecond, uiWakeUpsPerSecond);
        if (x_ != nullptr)
            std::printf(", %.1f X requests/s", xRequestsPerSecond);
        if (xServer_ > 0)
            std::printf(", X server %.2f %% of a core", xServerPercent);
        std::printf("\n");
    }

    double seconds = 0;
    double cpuPercent = 0;
    double wakeUpsPerSecond = 0;
    double uiWakeUpsPerSecond = 0;
    double xRequestsPerSecond = 0;
    double xServerPercent = 0;

private:
    xcb_connection_t* const x_;
    const long xServer_;
    Clock::time_point wall_;
    double cpu_ = 0;
    long wakeUps_ = 0;
    long uiWakeUps_ = 0;
    double xServerCpu_ = 0;
    unsigned long xRequests_ = 0;
};

// The window system the figures were taken on.
std::string PlatformName() { return QGuiApplication::platformName().toStdString(); }

class Bench {
public:
    Bench()
    {
        if (!app_.InitInstance())
            throw std::runtime_error("the main window did not start");
        frame_ = app_.MainFrame();
    }
    ~Bench()
    {
        DialogScript answers; // a late message box must not block the close
        frame_->close();
    }

    CChildFrame* NewPort(DialogScript& script)
    {
        const int before = frame_->portCount;
        frame_->Route(ID_FILE_NEW);
        if (!script.Done() || frame_->portCount != before + 1)
            throw std::runtime_error("a port window was not created");
        return frame_->ActivePort();
    }
    CChildFrame* NewReceivePort(int udpPort)
    {
        DialogScript script;
        script.Then(ChooseKind(PortKind::UdpReceive)).Then(AcceptReceive(udpPort));
        return NewPort(script);
    }
    CChildFrame* NewSendPort(const PortSettings& settings)
    {
        DialogScript script;
        script.Then(ChooseKind(PortKind::UdpSend)).Then(AcceptSend(settings));
        return NewPort(script);
    }
    CChildFrame* NewTcpServerPort(int tcpPort)
    {
        PortSettings settings;
        settings.portKind = PortKind::TcpServer;
        settings.bindAddress = 0x7F000001;
        settings.receivePort = tcpPort;
        settings.messages = {};
        DialogScript script;
        script.Then(ChooseKind(PortKind::TcpServer)).Then(AcceptSend(settings));
        return NewPort(script);
    }
    CChildFrame* NewSerialPort(int lineIndex, const std::string& device)
    {
        SerialLineSettings line = SerialLineSettings::ForLine(lineIndex);
        line.devicePath = device;
        PortSettings settings = SingleStepSerialPort();
        settings.portKind = lineIndex == 0 ? PortKind::Serial1 : PortKind::Serial2;
        DialogScript script;
        script.Then(ChooseKind(settings.portKind)).Then(AcceptSend(settings, line));
        return NewPort(script);
    }
    // Probes a receive port until it counts, then empties its display and count.
    void WaitListening(CChildFrame* port, int udpPort)
    {
        LoopbackUdpSocket sender;
        const bool counted = ProcessUntil([&] {
            sender.SendTo("probe", static_cast<std::uint16_t>(udpPort));
            return ProcessUntil([&] { return port->messageCount > 0; }, 50);
        });
        if (!counted)
            throw std::runtime_error("a receive port did not start");
        RunEvents(std::chrono::milliseconds(200));
        frame_->ActivatePort(port);
        port->OnCommand(ID_DISPLAY_CLEAR);
    }
    void Route(int id) { frame_->Route(id); }
    CMainFrame* Frame() const { return frame_; }

private:
    CTembrelApp app_;
    CMainFrame* frame_ = nullptr;
};

int MeasureDisplay(double seconds)
{
    constexpr int PortCount = 4;
    constexpr int PerSecond = 50;
    constexpr std::size_t PayloadBytes = 32;
    Bench bench;
    std::array<int, PortCount> udpPorts{};
    std::array<CChildFrame*, PortCount> ports{};
    for (int i = 0; i < PortCount; ++i) {
        udpPorts[i] = FreeAdvisedUdpPort();
        ports[i] = bench.NewReceivePort(udpPorts[i]);
        bench.WaitListening(ports[i], udpPorts[i]);
    }
    // The reference: the same ports with no traffic.
    RunEvents(std::chrono::milliseconds(2000)); // settle
    CostMeter quiet;
    RunEvents(std::chrono::milliseconds(std::lround(seconds * 1000)));
    quiet.Stop();
    // One datagram every 5 ms, the ports in turn: 50/s each, on absolute deadlines.
    std::atomic<long> sent{0};
    BenchThread sender([&](std::atomic<bool>& running) {
        LoopbackUdpSocket socket;
        std::string payload(PayloadBytes, '\0');
        const auto period = std::chrono::microseconds(1000000 / (PerSecond * PortCount));
        auto due = Clock::now();
        for (long n = 0; running.load(); ++n) {
            for (std::size_t b = 0; b < PayloadBytes; ++b)
                payload[b] = static_cast<char>(n + static_cast<long>(b));
            socket.SendTo(payload, static_cast<std::uint16_t>(udpPorts[n % PortCount]));
            sent.fetch_add(1);
            due += period;
            std::this_thread::sleep_until(due);
        }
    });
    RunEvents(std::chrono::milliseconds(2000)); // settle
    CostMeter shown;
    const long sentBefore = sent.load();
    RunEvents(std::chrono::milliseconds(std::lround(seconds * 1000)));
    const long sentDuring = sent.load() - sentBefore;
    // The sender's whole CPU time and wake-ups are left out: a slight underestimate of its
    // share of the window, never an overestimate of the program's.
    const double senderCpu = sender.Stop();
    shown.Stop(senderCpu, sender.WakeUpCount());
    std::printf("display (%s), %d receive ports x %d datagrams/s of %zu bytes, %.0f s: %.1f %% of a core "
                "(goal <= 5 %%: ratio %.2f; before: 33-44 %%)\n",
                PlatformName().c_str(), PortCount, PerSecond, PayloadBytes, shown.seconds, shown.cpuPercent,
                shown.cpuPercent / 5.0);
    shown.PrintCounts("shown");
    quiet.PrintCounts("reference, the same ports with no traffic");
    std::printf("  sent %ld datagrams in the window; counts now", sentDuring);
    for (CChildFrame* port : ports)
        std::printf(" %d", port->messageCount);
    std::printf("\n");
    return 0;
}

int MeasureCycle(int intervalMs, double seconds)
{
    Bench bench;
    LoopbackUdpSocket receiver;
    const int bigBuffer = 4 << 20;
    ::setsockopt(receiver.Fd(), SOL_SOCKET, SO_RCVBUF, &bigBuffer, sizeof bigBuffer);
    bench.NewSendPort(LoopbackSend(receiver.LocalPort(), SendMode::Cyclic, intervalMs));
    std::atomic<long> received{0};
    BenchThread counter([&](std::atomic<bool>& running) {
        while (running.load())
            if (receiver.Receive(std::chrono::milliseconds(20)))
                received.fetch_add(1);
    });
    // The same rule as timer 1: keep the phase, skip what a stall passed, never catch up.
    // It starts with the cycle, give or take a moment: the expected count is the cycle's.
    std::atomic<long> bareTicks{0};
    BenchThread bare([&](std::atomic<bool>& running) {
        const auto period = std::chrono::milliseconds(intervalMs);
        auto due = Clock::now() + period;
        while (running.load()) {
            std::this_thread::sleep_until(due);
            const auto now = Clock::now();
            bareTicks.fetch_add(1);
            due += period;
            if (due <= now)
                due = now + period;
        }
    });
    const auto started = Clock::now();
    bench.Route(ID_PORT_SEND); // start the cycle
    RunEvents(std::chrono::milliseconds(std::lround(seconds * 1000)));
    bench.Route(ID_PORT_SEND); // stop it
    const long bareCount = bareTicks.load();
    const double elapsedMs = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
    bare.Stop();
    RunEvents(std::chrono::milliseconds(200)); // what is still on its way
    counter.Stop();
    const long expected = std::lround(elapsedMs / intervalMs);
    const double windowPercent = 100.0 * static_cast<double>(received.load()) / static_cast<double>(expected);
    const double barePercent = 100.0 * static_cast<double>(bareCount) / static_cast<double>(expected);
    const char* goal = intervalMs == 1 ? "goal >= 97 % where the bare loop reaches >= 99 %; before: 83-84 %"
                                       : "goal 100 +- 1 %";
    std::printf("cycle every %d ms through the window, %.0f s: %ld of %ld datagrams (%.1f %%); bare timer loop "
                "%ld ticks (%.1f %%); window/bare %.3f (%s)\n",
                intervalMs, seconds, received.load(), expected, windowPercent, bareCount, barePercent,
                barePercent > 0 ? windowPercent / barePercent : 0.0, goal);
    return 0;
}

int MeasureIdle(double seconds)
{
    Bench bench;
    // The reference: the main window with no port.
    RunEvents(std::chrono::milliseconds(1000)); // settle
    CostMeter alone;
    RunEvents(std::chrono::milliseconds(std::lround(seconds * 1000)));
    alone.Stop();
    std::vector<CChildFrame*> ports;
    for (int i = 0; i < 4; ++i) {
        const int udpPort = FreeAdvisedUdpPort();
        ports.push_back(bench.NewReceivePort(udpPort));
        bench.WaitListening(ports.back(), udpPort);
    }
    LoopbackUdpSocket target;
    for (int i = 0; i < 2; ++i)
        ports.push_back(bench.NewSendPort(LoopbackSend(target.LocalPort(), SendMode::SingleStep)));
    PtyPair line1;
    PtyPair line2;
    ports.push_back(bench.NewSerialPort(0, line1.first()));
    ports.push_back(bench.NewSerialPort(1, line2.first()));
    RunEvents(std::chrono::milliseconds(2000)); // settle
    CostMeter idle;
    RunEvents(std::chrono::milliseconds(std::lround(seconds * 1000)));
    idle.Stop();
    std::printf("idle (%s), %zu ports (4 receive, 2 send in single step, 2 serial on pseudo-terminals), %.0f s: "
                "%.2f %% of a core (goal <= 0.5 %%: ratio %.2f)\n",
                PlatformName().c_str(), ports.size(), idle.seconds, idle.cpuPercent, idle.cpuPercent / 0.5);
    idle.PrintCounts("idle ports");
    alone.PrintCounts("reference, the main window with no port");
    return 0;
}

// Resident memory of the process, in MB.
double ResidentMegabytes()
{
    long pages = 0;
    long resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / (1 << 20);
}

// The window's answer to input while it works: every 100 ms a thread of the bench posts a call
// that presses Alt+P (the "端口" menu) on the main window; the latency runs from the post,
// which waits behind whatever the window has queued, to the open menu, which it then closes.
class MenuProbe {
public:
    explicit MenuProbe(QWidget* window)
        : thread_([this, window](std::atomic<bool>& running) {
              while (running.load()) {
                  const auto posted = Clock::now();
                  QMetaObject::invokeMethod(qApp, [this, window, posted] { Probe(window, posted); },
                                            Qt::QueuedConnection);
                  std::this_thread::sleep_for(std::chrono::milliseconds(100));
              }
          })
    {
    }
    // Ends the probing; runs the probes still queued.
    void Stop()
    {
        thread_.Stop();
        RunEvents(std::chrono::milliseconds(300));
    }
    double Percentile(double p)
    {
        if (latencies_.empty())
            return 0;
        std::sort(latencies_.begin(), latencies_.end());
        const auto at = static_cast<std::size_t>(p * static_cast<double>(latencies_.size() - 1));
        return latencies_[at];
    }
    std::size_t Count() const { return latencies_.size(); }
    int Missed() const { return missed_; }

private:
    void Probe(QWidget* window, Clock::time_point posted)
    {
        // Offscreen, no window manager gives the keys back once a menu has closed.
        if (QApplication::activeWindow() != window)
            QApplication::setActiveWindow(window);
        QTest::keyClick(window, Qt::Key_P, Qt::AltModifier);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu == nullptr) {
            ++missed_;
            return;
        }
        latencies_.push_back(std::chrono::duration<double, std::milli>(Clock::now() - posted).count());
        menu->close();
    }

    std::vector<double> latencies_; // ms, user-interface thread only
    int missed_ = 0;
    BenchThread thread_;
};

int MeasureFlood(double seconds, double rate, bool showAll)
{
    constexpr int PortCount = 4;
    constexpr std::size_t PayloadBytes = 32;
    const bench::ScratchFolder folder;
    std::vector<bench::FloodPort> flooded(PortCount);
    auto program = std::make_unique<Bench>();
    for (std::size_t i = 0; i < flooded.size(); ++i) {
        bench::FloodPort& target = flooded[i];
        target.number = bench::FreeUdpPort();
        CChildFrame* port = program->NewReceivePort(target.number);
        program->WaitListening(port, target.number);
        PortEngine& engine = port->Session().Engine();
        target.counters = engine.SharedCounters();
        target.capturePath = folder.File("port" + std::to_string(i) + ".pcapng");
        engine.StartCapture(target.capturePath, CaptureFormat::Pcapng);
        DisplaySettings display = engine.GetDisplaySettings();
        display.showAllMessages = showAll ? 1 : 0;
        engine.SetDisplaySettings(display);
    }
    // The probes that brought the ports up are no part of the flood.
    std::vector<PortCounts> before;
    for (const auto& target : flooded)
        before.push_back(target.counters->Read());

    RunEvents(std::chrono::milliseconds(1000)); // settle
    const double residentBefore = ResidentMegabytes();
    double residentPeak = residentBefore;
    MenuProbe probe(program->Frame());
    bench::FloodRun run;
    std::atomic<bool> flooding{true};
    std::thread sender([&] {
        run = bench::Flood(flooded, seconds, rate, PayloadBytes);
        flooding.store(false);
    });
    double residentAfterAMinute = 0;
    for (int second = 1; flooding.load(); ++second) {
        RunEvents(std::chrono::milliseconds(1000));
        residentPeak = std::max(residentPeak, ResidentMegabytes());
        if (second == 60)
            residentAfterAMinute = ResidentMegabytes();
    }
    sender.join();
    probe.Stop();
    const double residentAfter = ResidentMegabytes();
    RunEvents(std::chrono::milliseconds(1500)); // what is still on its way
    program.reset(); // closes the ports: the recordings are complete

    const std::string title = std::string("window flood: 4 receive ports recording") +
                              (showAll ? " and showing every message" : "") + ", 32-byte datagrams, asked " +
                              (rate > 0 ? std::to_string(std::lround(rate)) + "/s" : "as fast as possible");
    const bool conserved = bench::PrintAccounting(flooded, run, title, before);
    std::printf("  key that opens a menu, answered during the flood: p50 %.1f ms, p99 %.1f ms, max %.1f ms "
                "(%zu probes, %d missed; goal p99 < 50 ms)\n",
                probe.Percentile(0.5), probe.Percentile(0.99), probe.Percentile(1.0), probe.Count(), probe.Missed());
    std::printf("  resident memory: %.0f MB before, %.0f MB at the end, peak %.0f MB: grew %.0f MB "
                "(goal <= 100 MB over 5 minutes)\n",
                residentBefore, residentAfter, residentPeak, residentPeak - residentBefore);
    if (residentAfterAMinute > 0)
        std::printf("  after the first minute: %.0f MB, %+.0f MB from then to the end\n", residentAfterAMinute,
                    residentAfter - residentAfterAMinute);
    return conserved ? 0 : 1;
}

// The process's CPU, its bench threads' left out, and the menu key's answer while `body`'s
// traffic runs for `seconds` after a settling second.
struct WindowLoad {
    double percent = 0;
    double keyP50 = 0;
    double keyP99 = 0;
};

template <class Traffic>
WindowLoad MeasureWindowLoad(Bench& bench, double seconds, Traffic traffic)
{
    BenchThread sender(traffic);
    RunEvents(std::chrono::milliseconds(1000)); // settle
    const double cpuBefore = ProcessCpuSeconds();
    const auto wallBefore = Clock::now();
    MenuProbe probe(bench.Frame());
    RunEvents(std::chrono::milliseconds(std::lround(seconds * 1000)));
    probe.Stop();
    const double wall = std::chrono::duration<double>(Clock::now() - wallBefore).count();
    const double cpuAll = ProcessCpuSeconds() - cpuBefore;
    const double senderCpu = sender.Stop();
    return {100.0 * std::max(0.0, cpuAll - senderCpu) / wall, probe.Percentile(0.5), probe.Percentile(0.99)};
}

// Sends `payload` on each of `count` targets `perSecond` times a second, the targets in turn,
// on absolute deadlines, while `running`.
template <class Send>
void SendInTurn(std::atomic<bool>& running, std::size_t count, int perSecond, Send send)
{
    const auto period = std::chrono::microseconds(1000000 / (perSecond * static_cast<long>(count)));
    auto due = Clock::now();
    std::string payload(32, 'm');
    for (std::size_t n = 0; running.load(); ++n) {
        send(n % count, payload);
        due += period;
        std::this_thread::sleep_until(due);
    }
}

int MeasureTcpServer(double seconds)
{
    constexpr std::size_t Clients = 100;
    constexpr int PerSecond = 10;
    WindowLoad tcp;
    long tcpShown = 0;
    {
        Bench bench;
        const std::uint16_t tcpPort = ClosedTcpPort();
        CChildFrame* port = bench.NewTcpServerPort(tcpPort);
        std::vector<TcpPeer> clients(Clients);
        for (TcpPeer& client : clients)
            if (!ProcessUntil([&] { return client.Connect(tcpPort); }))
                throw std::runtime_error("a client could not connect");
        if (!ProcessUntil([&] { return port->Session().Engine().Connections().Status().clients == Clients; }))
            throw std::runtime_error("the server did not take every client");
        tcp = MeasureWindowLoad(bench, seconds, [&](std::atomic<bool>& running) {
            SendInTurn(running, Clients, PerSecond,
                       [&](std::size_t i, const std::string& payload) { clients[i].Send(payload); });
        });
        tcpShown = port->messageCount;
    }
    WindowLoad udp;
    {
        Bench bench;
        const int udpPort = FreeAdvisedUdpPort();
        CChildFrame* port = bench.NewReceivePort(udpPort);
        bench.WaitListening(port, udpPort);
        udp = MeasureWindowLoad(bench, seconds, [&](std::atomic<bool>& running) {
            LoopbackUdpSocket socket;
            SendInTurn(running, Clients, PerSecond, [&](std::size_t, const std::string& payload) {
                socket.SendTo(payload, static_cast<std::uint16_t>(udpPort));
            });
        });
    }
    std::printf("TCP server port, %zu clients x %d messages/s of 32 bytes, %.0f s, default display: "
                "%.1f %% of a core (goal < 10 %%), menu key p50 %.1f ms, p99 %.1f ms (goal p99 < 50 ms); "
                "%ld messages shown\n",
                Clients, PerSecond, seconds, tcp.percent, tcp.keyP50, tcp.keyP99, tcpShown);
    std::printf("  reference, a UDP receive port shown the same %zu datagrams/s: %.1f %% of a core, "
                "menu key p50 %.1f ms, p99 %.1f ms\n",
                Clients * PerSecond, udp.percent, udp.keyP50, udp.keyP99);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (std::getenv("QT_QPA_PLATFORM") == nullptr)
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // The offscreen platform says so at every popup; the figures are what matters here.
    static const QtMessageHandler qtDefault = qInstallMessageHandler(nullptr);
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& text) {
        if (!text.startsWith(QLatin1String("This plugin does not support")))
            qtDefault(type, context, text);
    });
    QApplication qt(argc, argv);
    const std::string mode = argc > 1 ? argv[1] : "";
    try {
        if (mode == "display" && argc == 3)
            return MeasureDisplay(std::atof(argv[2]));
        if (mode == "cycle" && argc == 4)
            return MeasureCycle(std::atoi(argv[2]), std::atof(argv[3]));
        if (mode == "idle" && argc == 3)
            return MeasureIdle(std::atof(argv[2]));
        if (mode == "tcp-server" && argc == 3)
            return MeasureTcpServer(std::atof(argv[2]));
        if (mode == "flood" && (argc == 4 || (argc == 5 && std::string(argv[4]) == "show-all")))
            return MeasureFlood(std::atof(argv[2]), std::atof(argv[3]), argc == 5);
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "window_bench: %s\n", failure.what());
        return 1;
    }
    std::fprintf(stderr, "usage: window_bench display SECONDS | cycle MS SECONDS | idle SECONDS | tcp-server SECONDS | flood SECONDS RATE [show-all]\n");
    return 2;
}

// Floods receive ports on 127.0.0.1 and accounts for every datagram: sent by this program,
// dropped by the kernel, received by the port, recorded in its pcapng file (read back from
// the file), shown by its display and dropped by its display, side by side.
//
//   receive_flood SECONDS RATE [PORTS] [BYTES] [show-all]
//     RATE: datagrams per second over all ports; 0 sends as fast as the machine can.
//     show-all: the ports show every message (one batch per pace) instead of one per pace.
//
// The ports are the engine's own (its worker, display pump and capture writer), in this
// process, with a window that takes whatever the display hands it at once.

#include "engine/port_engine.h"
#include "engine/window_messages.h"
#include "flood_accounting.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace tembrel;

class SwallowingWindow : public PortWindow {
public:
    void PostMessage(int message) override
    {
        if (message == UM_PORT_STOPPED)
            stopped.store(true);
    }
    void AppendText(std::string_view) override {}
    void AppendSeparated(std::string_view) override {}
    void ShowMessage(int stringId, int osError) override
    {
        std::fprintf(stderr, "receive_flood: port message %d (%s)\n", stringId, std::strerror(osError));
    }
    void SetTimer(std::chrono::milliseconds) override {}
    void KillTimer() override {}
    std::atomic<bool> stopped{false};
};

struct Port {
    SwallowingWindow window;
    std::unique_ptr<PortEngine> engine;
};

} // namespace

int main(int argc, char** argv)
{
    const double seconds = argc > 1 ? std::atof(argv[1]) : 5.0;
    const double rate = argc > 2 ? std::atof(argv[2]) : 0.0;
    const int portCount = argc > 3 ? std::atoi(argv[3]) : 4;
    const std::size_t bytes = argc > 4 ? static_cast<std::size_t>(std::atoi(argv[4])) : 32;
    const bool showAll = argc > 5 && std::string(argv[5]) == "show-all";

    const bench::ScratchFolder folder;
    std::vector<bench::FloodPort> flooded(static_cast<std::size_t>(portCount));
    std::vector<std::unique_ptr<Port>> ports;
    for (auto& target : flooded) {
        auto port = std::make_unique<Port>();
        port->engine = std::make_unique<PortEngine>(PortKind::UdpReceive, port->window, 0x7F000001);
        target.number = bench::FreeUdpPort();
        target.counters = port->engine->SharedCounters();
        target.capturePath = folder.File("port" + std::to_string(ports.size()) + ".pcapng");
        port->engine->StartCapture(target.capturePath, CaptureFormat::Pcapng);
        DisplaySettings display;
        display.showAllMessages = showAll ? 1 : 0;
        port->engine->SetDisplaySettings(display);
        PortSettings settings;
        settings.receivePort = target.number;
        port->engine->ApplySettings(true, settings, {});
        ports.push_back(std::move(port));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200)); // the workers bind

    const bench::FloodRun run = bench::Flood(flooded, seconds, rate, bytes);

    // Let the ports take in what is queued, then close them and let the captures finish.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    for (auto& port : ports)
        port->engine->ClosePort();
    for (auto& port : ports) {
        while (!port->window.stopped.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        port->engine.reset();
    }

    const std::string title = "flood: " + std::to_string(portCount) + " ports" +
                              (showAll ? " showing every message" : "") + ", " + std::to_string(bytes) +
                              "-byte datagrams, asked " +
                              (rate > 0 ? std::to_string(static_cast<long>(rate)) + "/s" : "as fast as possible");
    return bench::PrintAccounting(flooded, run, title) ? 0 : 1;
}

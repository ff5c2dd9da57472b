// Floods receive ports on 127.0.0.1 and accounts for every datagram: sent by this program,
// dropped by the kernel, received by the port, recorded in its pcapng file (read back from
// the file), shown by its display and dropped by its display, side by side.
//
//   receive_flood SECONDS RATE [PORTS] [BYTES] [show-all]
//     RATE: datagrams per second over all ports; 0 sends as fast as the machine can.
//     show-all: the ports show every message (in batches per frame) instead of one per pace.
//
// The ports are the engine's own (its worker, display pump and capture writer), in this
// process, with a window that takes whatever the display hands it at once.

#include "engine/port_engine.h"
#include "engine/window_messages.h"

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace tembrel;
using Clock = std::chrono::steady_clock;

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

// Enhanced packet blocks in a pcapng file written on this machine (native byte order).
std::uint64_t PacketsInPcapng(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::uint64_t packets = 0;
    std::uint32_t head[2];
    while (in.read(reinterpret_cast<char*>(head), sizeof head)) {
        if (head[0] == 6)
            ++packets;
        if (head[1] < sizeof head)
            break;
        in.seekg(head[1] - static_cast<std::streamoff>(sizeof head), std::ios::cur);
    }
    return packets;
}

std::uint16_t FreePort()
{
    const int probe = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in any{};
    any.sin_family = AF_INET;
    ::bind(probe, reinterpret_cast<sockaddr*>(&any), sizeof any);
    socklen_t length = sizeof any;
    ::getsockname(probe, reinterpret_cast<sockaddr*>(&any), &length);
    ::close(probe);
    return ntohs(any.sin_port);
}

struct Port {
    std::uint16_t number = FreePort();
    SwallowingWindow window;
    std::unique_ptr<PortEngine> engine;
    std::string capturePath;
    std::shared_ptr<const PortCounters> counters;
    std::uint64_t sent = 0;
};

} // namespace

int main(int argc, char** argv)
{
    const double seconds = argc > 1 ? std::atof(argv[1]) : 5.0;
    const double rate = argc > 2 ? std::atof(argv[2]) : 0.0;
    const int portCount = argc > 3 ? std::atoi(argv[3]) : 4;
    const std::size_t bytes = argc > 4 ? static_cast<std::size_t>(std::atoi(argv[4])) : 32;
    const bool showAll = argc > 5 && std::string(argv[5]) == "show-all";

    char folderPattern[] = "/tmp/receive-flood-XXXXXX";
    if (::mkdtemp(folderPattern) == nullptr) {
        std::perror("receive_flood: scratch folder");
        return 2;
    }
    const std::string folder = folderPattern;

    std::vector<std::unique_ptr<Port>> ports;
    for (int i = 0; i < portCount; ++i) {
        auto port = std::make_unique<Port>();
        port->engine = std::make_unique<PortEngine>(PortKind::UdpReceive, port->window, 0x7F000001);
        port->counters = port->engine->SharedCounters();
        port->capturePath = folder + "/port" + std::to_string(i) + ".pcapng";
        port->engine->StartCapture(port->capturePath, CaptureFormat::Pcapng);
        DisplaySettings display;
        display.showAllMessages = showAll ? 1 : 0;
        port->engine->SetDisplaySettings(display);
        PortSettings settings;
        settings.receivePort = port->number;
        port->engine->ApplySettings(true, settings, {});
        ports.push_back(std::move(port));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200)); // the workers bind

    // One sending socket, the ports in turn, in bursts of a millisecond's share.
    const int sender = ::socket(AF_INET, SOCK_DGRAM, 0);
    std::vector<sockaddr_in> to(ports.size());
    for (std::size_t i = 0; i < ports.size(); ++i) {
        to[i].sin_family = AF_INET;
        to[i].sin_port = htons(ports[i]->number);
        to[i].sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    }
    std::string payload(bytes, 'f');
    std::uint64_t sent = 0;
    std::uint64_t refused = 0;
    const auto start = Clock::now();
    const auto end = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    for (auto now = start; now < end; now = Clock::now()) {
        const double elapsed = std::chrono::duration<double>(now - start).count();
        const std::uint64_t due = rate > 0 ? static_cast<std::uint64_t>(elapsed * rate) + 1 : sent + 64;
        if (sent >= due) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            continue;
        }
        while (sent < due) {
            const std::size_t i = sent % ports.size();
            std::memcpy(payload.data(), &sent, std::min(sizeof sent, payload.size()));
            if (::sendto(sender, payload.data(), payload.size(), 0, reinterpret_cast<sockaddr*>(&to[i]),
                         sizeof to[i]) == static_cast<ssize_t>(payload.size()))
                ++ports[i]->sent;
            else
                ++refused;
            ++sent;
        }
    }
    const double sendSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    ::close(sender);

    // Let the ports take in what is queued, then close them and let the captures finish.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    for (auto& port : ports)
        port->engine->ClosePort();
    for (auto& port : ports) {
        while (!port->window.stopped.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        port->engine.reset();
    }

    std::printf("flood: %d ports%s, %zu-byte datagrams, %.1f s, asked %s, sent %.0f datagrams/s (%llu refused by the sender's kernel)\n",
                portCount, showAll ? " showing every message" : "", bytes, sendSeconds, rate > 0 ? std::to_string(static_cast<long>(rate)).c_str() : "as fast as possible",
                static_cast<double>(sent - refused) / sendSeconds, static_cast<unsigned long long>(refused));
    std::printf("%-6s %10s %10s %10s %10s %10s %10s %10s %10s %10s  %s\n", "port", "sent", "kern-drop", "received",
                "captured", "in-file", "cap-drop", "shown", "disp-drop", "oversize", "conserved");
    PortCounts total;
    std::uint64_t totalSent = 0;
    std::uint64_t totalInFile = 0;
    bool allConserved = true;
    for (std::size_t i = 0; i < ports.size(); ++i) {
        const PortCounts c = ports[i]->counters->Read();
        const std::uint64_t inFile = PacketsInPcapng(ports[i]->capturePath);
        const bool conserved = ports[i]->sent == c.droppedKernel + c.received &&
                               c.received == c.shown + c.droppedDisplay + c.droppedOversize &&
                               c.received == c.captured + c.droppedCapture && inFile == c.captured;
        allConserved = allConserved && conserved;
        std::printf("%-6zu %10llu %10llu %10llu %10llu %10llu %10llu %10llu %10llu %10llu  %s\n", i,
                    static_cast<unsigned long long>(ports[i]->sent), static_cast<unsigned long long>(c.droppedKernel),
                    static_cast<unsigned long long>(c.received), static_cast<unsigned long long>(c.captured),
                    static_cast<unsigned long long>(inFile), static_cast<unsigned long long>(c.droppedCapture),
                    static_cast<unsigned long long>(c.shown), static_cast<unsigned long long>(c.droppedDisplay),
                    static_cast<unsigned long long>(c.droppedOversize), conserved ? "yes" : "NO");
        totalSent += ports[i]->sent;
        totalInFile += inFile;
        total.droppedKernel += c.droppedKernel;
        total.received += c.received;
        total.captured += c.captured;
        total.droppedCapture += c.droppedCapture;
        total.shown += c.shown;
        total.droppedDisplay += c.droppedDisplay;
        total.droppedOversize += c.droppedOversize;
    }
    std::printf("%-6s %10llu %10llu %10llu %10llu %10llu %10llu %10llu %10llu %10llu  %s\n", "all",
                static_cast<unsigned long long>(totalSent), static_cast<unsigned long long>(total.droppedKernel),
                static_cast<unsigned long long>(total.received), static_cast<unsigned long long>(total.captured),
                static_cast<unsigned long long>(totalInFile), static_cast<unsigned long long>(total.droppedCapture),
                static_cast<unsigned long long>(total.shown), static_cast<unsigned long long>(total.droppedDisplay),
                static_cast<unsigned long long>(total.droppedOversize), allConserved ? "yes" : "NO");
    std::printf("received %.0f datagrams/s, captured %.0f/s, shown %.0f/s per port\n",
                static_cast<double>(total.received) / sendSeconds, static_cast<double>(total.captured) / sendSeconds,
                static_cast<double>(total.shown) / sendSeconds / portCount);
    std::filesystem::remove_all(folder);
    return allConserved ? 0 : 1;
}

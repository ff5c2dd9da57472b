/*
 * Floods UDP ports on the loopback address and checks that every datagram is accounted for. Flood
 * sends to the ports in turn and counts each port's accepted sends in its FloodPort. Once the
 * ports have closed, PrintAccounting subtracts any baseline from each port's live counters
 * (Since), counts the packets actually written to its pcapng file, and checks the conservation
 * equations per port before printing a total row. FreeUdpPort and ScratchFolder supply the port
 * numbers and the capture file paths.
 */
#include "flood_accounting.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

namespace tembrel::bench {
namespace {

using Clock = std::chrono::steady_clock;

// Enhanced packet blocks in a pcapng file written on this machine (native byte order).
std::uint64_t PacketsInPcapng(const std::string& path)
{
    // A file that cannot be opened reads nothing and gives 0 packets.
    std::ifstream in(path, std::ios::binary);
    std::uint64_t packets = 0;
    // Every pcapng block starts with a 32-bit block type and a 32-bit total block length, so
    // reading these 8 bytes and then skipping the rest walks the file block by block.
    std::uint32_t head[2];
    while (in.read(reinterpret_cast<char*>(head), sizeof head)) {
        // Type 6 is the pcapng enhanced packet block, one per recorded datagram; other block types
        // are skipped uncounted.
        if (head[0] == 6)
            ++packets;
        // A length under 8 would make the seek go backwards or not move at all and loop forever,
        // so the walk stops there.
        if (head[1] < sizeof head)
            break;
        in.seekg(head[1] - static_cast<std::streamoff>(sizeof head), std::ios::cur);
    }
    return packets;
}

void PrintRow(const char* name, std::uint64_t sent, const PortCounts& c, std::uint64_t inFile, bool conserved)
{
    const auto u = [](std::uint64_t n) { return static_cast<unsigned long long>(n); };
    std::printf("%-6s %10llu %10llu %10llu %10llu %10llu %10llu %10llu %10llu %10llu  %s\n", name, u(sent),
                u(c.droppedKernel), u(c.received), u(c.captured), u(inFile), u(c.droppedCapture), u(c.shown),
                u(c.droppedDisplay), u(c.droppedOversize), conserved ? "yes" : "NO");
}

PortCounts Since(const PortCounts& now, const PortCounts& then)
{
    // The values are positional, so this list must follow the order of PortCounts' fields.
    return {now.received - then.received,
            now.sent - then.sent,
            now.shown - then.shown,
            now.droppedDisplay - then.droppedDisplay,
            now.droppedOversize - then.droppedOversize,
            now.droppedKernel - then.droppedKernel,
            now.captured - then.captured,
            now.droppedCapture - then.droppedCapture,
            now.cycleMissed - then.cycleMissed};
}

} // namespace

FloodRun Flood(std::vector<FloodPort>& ports, double seconds, double rate, std::size_t bytes)
{
    const int sender = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (sender < 0)
        throw std::runtime_error("the flood's socket: " + std::string(std::strerror(errno)));
    std::vector<sockaddr_in> to(ports.size());
    for (std::size_t i = 0; i < ports.size(); ++i) {
        to[i].sin_family = AF_INET;
        to[i].sin_port = htons(ports[i].number);
        to[i].sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    }
    std::string payload(bytes, 'f');
    std::uint64_t attempts = 0;
    FloodRun run;
    const auto start = Clock::now();
    const auto end = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    for (auto now = start; now < end; now = Clock::now()) {
        const double elapsed = std::chrono::duration<double>(now - start).count();
        // With a rate, this is the number of sends that should have happened by now: at 1000/s and
        // 10.5 ms elapsed, due is 10 + 1 = 11. With rate 0, each pass sends 64 more without ever
        // sleeping.
        const std::uint64_t due = rate > 0 ? static_cast<std::uint64_t>(elapsed * rate) + 1 : attempts + 64;
        // Ahead of schedule: a short sleep instead of spinning, then the time is read again.
        if (attempts >= due) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            continue;
        }
        for (; attempts < due; ++attempts) {
            const std::size_t i = attempts % ports.size();
            // Stamps the attempt number into the payload's first bytes, so successive datagrams
            // differ; a payload shorter than the counter gets only its first bytes.
            std::memcpy(payload.data(), &attempts, std::min(sizeof attempts, payload.size()));
            if (::sendto(sender, payload.data(), payload.size(), 0, reinterpret_cast<sockaddr*>(&to[i]),
                         sizeof to[i]) == static_cast<ssize_t>(payload.size())) {
                ++ports[i].sent;
                ++run.sent;
            } else {
                // A refused send counts for neither the port nor run.sent, so per-port sums stay
                // equal to run.sent.
                ++run.refused;
            }
        }
    }
    // The actual elapsed time, which can run past `seconds` by up to one burst.
    run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    ::close(sender);
    return run;
}

std::uint16_t FreeUdpPort()
{
    const int probe = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in any{};
    any.sin_family = AF_INET;
    any.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(probe, reinterpret_cast<sockaddr*>(&any), sizeof any);
    socklen_t length = sizeof any;
    ::getsockname(probe, reinterpret_cast<sockaddr*>(&any), &length);
    ::close(probe);
    return ntohs(any.sin_port);
}

ScratchFolder::ScratchFolder()
{
    char pattern[] = "/tmp/tembrel-flood-XXXXXX";
    // mkdtemp rewrites the XXXXXX in place, so `pattern` then holds the created folder's path.
    if (::mkdtemp(pattern) == nullptr)
        throw std::runtime_error("scratch folder: " + std::string(std::strerror(errno)));
    path_ = pattern;
}

// Removes the folder with every file written into it, including the captures.
ScratchFolder::~ScratchFolder() { std::filesystem::remove_all(path_); }

bool PrintAccounting(const std::vector<FloodPort>& ports, const FloodRun& run, const std::string& title,
                     const std::vector<PortCounts>& baseline)
{
    std::printf("%s, %.1f s: sent %.0f datagrams/s (%llu refused by the sender's kernel)\n", title.c_str(),
                run.seconds, static_cast<double>(run.sent) / run.seconds,
                static_cast<unsigned long long>(run.refused));
    std::printf("%-6s %10s %10s %10s %10s %10s %10s %10s %10s %10s  %s\n", "port", "sent", "kern-drop", "received",
                "captured", "in-file", "cap-drop", "shown", "disp-drop", "oversize", "conserved");
    PortCounts total;
    std::uint64_t totalInFile = 0;
    bool allConserved = true;
    for (std::size_t i = 0; i < ports.size(); ++i) {
        // Ports past the end of `baseline` are measured from zero.
        const PortCounts c = Since(ports[i].counters->Read(), i < baseline.size() ? baseline[i] : PortCounts{});
        const std::uint64_t inFile = PacketsInPcapng(ports[i].capturePath);
        // All four equations must hold for the port to count as conserved.
        const bool conserved = ports[i].sent == c.droppedKernel + c.received &&
                               c.received == c.shown + c.droppedDisplay + c.droppedOversize &&
                               c.received == c.captured + c.droppedCapture && inFile == c.captured;
        allConserved = allConserved && conserved;
        PrintRow(std::to_string(i).c_str(), ports[i].sent, c, inFile, conserved);
        totalInFile += inFile;
        total.droppedKernel += c.droppedKernel;
        total.received += c.received;
        total.captured += c.captured;
        total.droppedCapture += c.droppedCapture;
        total.shown += c.shown;
        total.droppedDisplay += c.droppedDisplay;
        total.droppedOversize += c.droppedOversize;
    }
    // The total row uses run.sent, which equals the sum of the ports' sent, and its conserved mark
    // is every port's result, not a check of the summed counts.
    PrintRow("all", run.sent, total, totalInFile, allConserved);
    std::printf("received %.0f datagrams/s, captured %.0f/s, shown %.0f/s per port\n",
                static_cast<double>(total.received) / run.seconds, static_cast<double>(total.captured) / run.seconds,
                static_cast<double>(total.shown) / run.seconds / static_cast<double>(ports.size()));
    return allConserved;
}

} // namespace tembrel::bench

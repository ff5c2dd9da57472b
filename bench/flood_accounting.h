#pragma once
// What the flood benchmarks share: a sender that floods receive ports on 127.0.0.1, and the
// table that accounts for every datagram it sent (dropped by the kernel, received, recorded
// in the port's pcapng file and read back from it, shown, dropped by the display).

#include "engine/port_counters.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tembrel::bench {

struct FloodPort {
    std::uint16_t number = 0;
    std::string capturePath; // its pcapng recording
    std::shared_ptr<const PortCounters> counters;
    std::uint64_t sent = 0; // by the flood
};

struct FloodRun {
    double seconds = 0;
    std::uint64_t sent = 0;    // accepted by the sender's kernel
    std::uint64_t refused = 0; // refused by it (counted apart, never a port's)
};

// Sends `bytes`-byte datagrams to the ports in turn for `seconds`, `rate` per second over all
// of them (0: as fast as the machine can), in bursts of a millisecond's share.
FloodRun Flood(std::vector<FloodPort>& ports, double seconds, double rate, std::size_t bytes);

// A port with a free number on 127.0.0.1, and a scratch folder that goes with its object.
std::uint16_t FreeUdpPort();
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    std::string File(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Prints the run and a line per port and the total; true when every port's equations held:
// sent = kernel drops + received, received = shown + display drops + oversize, received =
// captured + capture drops, and the file holds exactly what was captured. Read the counters
// and files only once the ports have closed. `baseline`: each port's counts when the flood
// began, left out (none: all counts are the flood's).
bool PrintAccounting(const std::vector<FloodPort>& ports, const FloodRun& run, const std::string& title,
                     const std::vector<PortCounts>& baseline = {});

} // namespace tembrel::bench

#pragma once
// Records every message of one port into a file, at the port's full rate: the port's worker
// puts each message into a bounded ring (CaptureRing), and a writer thread of the capture's
// own formats and writes them, so neither the worker nor the user-interface thread ever
// waits for the disk. A message that finds the ring full, or whose write fails, is counted
// in droppedCapture; a written one in captured.
//
// Threads: the owner (who constructs and destroys it), the port's worker (Put, the one
// producer) and the writer thread. Destroying it writes what is still in the ring, closes the
// file and joins the writer thread: destroy it only once the worker no longer puts into it.

#include "engine/capture_entry.h"
#include "engine/capture_ring.h"
#include "engine/display_settings.h"
#include "engine/port_counters.h"

#include <atomic>
#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

namespace tembrel {

enum class CaptureFormat { Pcapng, TextLog };

inline constexpr std::size_t CaptureRingBytes = 16u << 20;

// The capture file could not be created; what() carries the system's reason.
class CaptureFileError : public std::runtime_error {
public:
    CaptureFileError(const std::string& path, int error);
    int errorCode;
};

struct CaptureOptions {
    CaptureFormat format = CaptureFormat::Pcapng;
    PortKind portKind = PortKind::UdpReceive;
    DisplaySettings display; // the text log's format, as it was when the recording started
    std::size_t ringBytes = CaptureRingBytes;
};

class CaptureWriter {
public:
    // Creates (or empties) `path` and starts the writer thread. Throws CaptureFileError.
    CaptureWriter(const std::string& path, const CaptureOptions& options, std::shared_ptr<PortCounters> counters);
    ~CaptureWriter();
    CaptureWriter(const CaptureWriter&) = delete;
    CaptureWriter& operator=(const CaptureWriter&) = delete;

    // Worker thread: records one message, or counts it as lost when the ring is full.
    void Put(const CaptureEntry& entry);

    // errno of the first failed write (every message from then on is counted as lost); 0.
    int WriteError() const { return writeError_.load(std::memory_order_relaxed); }

private:
    void Run();
    std::size_t WriteWaiting(std::string& buffer); // one drain of the ring; how many entries
    void Flush(std::string& buffer, std::size_t entries);

    const CaptureOptions options_;
    const std::shared_ptr<PortCounters> counters_;
    CaptureRing ring_;
    int fd_ = -1;
    std::uint16_t ipIdentification_ = 0;
    std::atomic<int> writeError_{0};
    std::atomic<bool> closing_{false};
    std::thread thread_;
};

} // namespace tembrel

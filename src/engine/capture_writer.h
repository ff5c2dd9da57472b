#pragma once
// Records every message of one port into a file, at the port's full rate: the port's worker
// puts each message into a bounded ring (CaptureRing), and a writer thread of the capture's
// own formats and writes them, so neither the worker nor the user-interface thread ever
// waits for the disk. The writer sleeps until messages come: an idle recording costs nothing.
//
// A message that finds the ring full, or that a failed write keeps out of the file, is
// counted in droppedCapture; one in the file in captured. A write that fails (a full disk,
// a file size limit) cuts the file back to its last whole message, so that it stays
// readable and `captured` says exactly what it holds, and ends the writing: every message
// from then on is counted as lost.
//
// Threads: the owner (who constructs and destroys it), the port's worker (Put, the one
// producer) and the writer thread. Destroying it writes what is still in the ring, and for
// pcapng the interface's statistics, closes the file and joins the writer thread: destroy it
// only once the worker no longer puts into it.

#include "engine/capture_entry.h"
#include "engine/capture_ring.h"
#include "engine/display_settings.h"
#include "engine/pcapng_format.h"
#include "engine/pcapng_tcp.h"
#include "engine/port_counters.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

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
    PortKind portKind = PortKind::UdpReceive; // of the text log's lines
    PcapngInterface interface;                // of the pcapng file
    DisplaySettings display; // the text log's format, as it was when the recording started
    std::size_t ringBytes = CaptureRingBytes;
    // Called once, on the thread that lost it, when the first message is lost: the worker
    // (a full ring) or the writer (a failed write, whose errno it gets; 0 for a full ring).
    std::function<void(int writeError)> firstLoss;
};

class CaptureWriter {
public:
    // Creates (or empties) `path`, writes the pcapng file's header and starts the writer
    // thread. Throws CaptureFileError.
    CaptureWriter(const std::string& path, const CaptureOptions& options, std::shared_ptr<PortCounters> counters);
    ~CaptureWriter();
    CaptureWriter(const CaptureWriter&) = delete;
    CaptureWriter& operator=(const CaptureWriter&) = delete;

    // Worker thread: records one message, or counts it as lost when the ring is full.
    void Put(const CaptureEntry& entry);
    // Worker thread: whether messages of `payload` bytes in all would be recorded now. A stream
    // that can wait asks first, and so loses nothing to a disk slower than the stream.
    bool HasRoomFor(std::size_t payload) const { return WriteError() != 0 || ring_.HasRoomFor(payload); }

    // errno of the first failed write (every message from then on is counted as lost); 0.
    int WriteError() const { return writeError_.load(std::memory_order_relaxed); }

private:
    void Run();
    // Waits until an entry comes or the writer is to close.
    void AwaitEntries(std::uint32_t seen);
    std::size_t WriteWaiting(); // one drain of the ring; how many entries
    // Writes the blocks in buffer_ (each ending at its offset in ends_); how many of them
    // are in the file.
    std::size_t WriteBlocks();
    void Lose(std::uint64_t messages);
    PcapngStatistics Statistics() const;

    const CaptureOptions options_;
    const std::shared_ptr<PortCounters> counters_;
    const std::uint64_t kernelDropsAtStart_;
    CaptureRing ring_;
    int fd_ = -1;
    // Writer thread only: what the file holds (whole blocks), the blocks being written.
    std::uint64_t fileBytes_ = 0;
    std::uint64_t written_ = 0;
    std::string buffer_;
    std::vector<std::size_t> ends_;
    std::uint16_t ipIdentification_ = 0;
    std::atomic<std::uint64_t> lost_{0};
    std::atomic<bool> lossTold_{false};
    TcpPacketBuilder tcpPackets_; // the connections of a TCP port
    std::atomic<int> writeError_{0};
    std::atomic<bool> closing_{false};
    // Changed with every entry put and at the close: what the idle writer waits on.
    std::atomic<std::uint32_t> puts_{0};
    std::thread thread_;
};

} // namespace tembrel

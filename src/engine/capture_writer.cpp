#include "engine/capture_writer.h"

#include "engine/display_formatter.h"
#include "engine/port_kind_table.h"
#include "engine/real_time.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace tembrel {
namespace {

// Woken from idle, the writer lets messages gather this long before it writes them, so that
// a port at a few thousand messages a second costs a few hundred writes, not one per message.
// Short beside what the ring holds at any rate a port can reach.
constexpr std::chrono::milliseconds GatherPause{2};

} // namespace

CaptureFileError::CaptureFileError(const std::string& path, int error)
    : std::runtime_error(path + ": " + std::strerror(error)), errorCode(error)
{
}

CaptureWriter::CaptureWriter(const std::string& path, const CaptureOptions& options,
                             std::shared_ptr<PortCounters> counters)
    : options_(options), counters_(std::move(counters)),
      kernelDropsAtStart_(counters_->droppedKernel.load(std::memory_order_relaxed)), ring_(options.ringBytes)
{
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd_ < 0)
        throw CaptureFileError(path, errno);
    if (options_.format == CaptureFormat::Pcapng) {
        buffer_ = PcapngFileHeader(options_.interface);
        ends_ = {buffer_.size()};
        if (WriteBlocks() == 0) {
            ::close(fd_);
            throw CaptureFileError(path, WriteError());
        }
    }
    thread_ = std::thread(&CaptureWriter::Run, this);
}

CaptureWriter::~CaptureWriter()
{
    closing_.store(true, std::memory_order_release);
    puts_.fetch_add(1, std::memory_order_release);
    puts_.notify_one();
    thread_.join();
    if (options_.format == CaptureFormat::Pcapng && WriteError() == 0) {
        buffer_ = PcapngStatisticsBlock(Statistics());
        ends_ = {buffer_.size()};
        WriteBlocks();
    }
    ::close(fd_);
}

void CaptureWriter::Put(const CaptureEntry& entry)
{
    if (!ring_.Put(entry)) {
        Lose(1);
        return;
    }
    puts_.fetch_add(1, std::memory_order_release);
    puts_.notify_one(); // a system call only while the writer sleeps
}

void CaptureWriter::Run()
{
    for (;;) {
        // Read these first: whatever was put before them is drained below.
        const std::uint32_t seen = puts_.load(std::memory_order_acquire);
        const bool closing = closing_.load(std::memory_order_acquire);
        const std::size_t written = WriteWaiting();
        if (closing)
            return;
        if (written == 0)
            AwaitEntries(seen);
    }
}

void CaptureWriter::AwaitEntries(std::uint32_t seen)
{
    puts_.wait(seen, std::memory_order_acquire);
    if (!closing_.load(std::memory_order_acquire))
        std::this_thread::sleep_for(GatherPause);
}

std::size_t CaptureWriter::WriteWaiting()
{
    buffer_.clear();
    ends_.clear();
    MessageRecord record;
    const std::size_t entries = ring_.Drain([&](const CaptureEntry& entry) {
        if (options_.format == CaptureFormat::Pcapng) {
            if (KindHasConnections(options_.portKind))
                tcpPackets_.Append(buffer_, entry, ipIdentification_);
            else
                AppendPcapngPacket(buffer_, entry, options_.interface.linkType, ipIdentification_);
        } else {
            entry.CopyTo(record);
            buffer_ += FormatLogLine(record, options_.display, options_.portKind);
        }
        ends_.push_back(buffer_.size());
    });
    if (entries == 0)
        return 0;
    const std::size_t inFile = WriteError() == 0 ? WriteBlocks() : 0;
    written_ += inFile;
    PortCounters::Add(counters_->captured, inFile);
    if (inFile < entries)
        Lose(entries - inFile);
    return entries;
}

std::size_t CaptureWriter::WriteBlocks()
{
    std::size_t done = 0;
    while (done < buffer_.size()) {
        const ssize_t n = ::pwrite(fd_, buffer_.data() + done, buffer_.size() - done,
                                   static_cast<off_t>(fileBytes_ + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            writeError_.store(n < 0 ? errno : ENOSPC, std::memory_order_relaxed);
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    // Only whole blocks stay: a piece of one would leave a file that readers call cut short.
    const auto whole = static_cast<std::size_t>(std::upper_bound(ends_.begin(), ends_.end(), done) - ends_.begin());
    const std::size_t kept = whole == 0 ? 0 : ends_[whole - 1];
    if (kept != done && ::ftruncate(fd_, static_cast<off_t>(fileBytes_ + kept)) != 0)
        return 0; // the piece stays; nothing of this write is counted as in the file
    fileBytes_ += kept;
    return whole;
}

void CaptureWriter::Lose(std::uint64_t messages)
{
    lost_.fetch_add(messages, std::memory_order_relaxed);
    PortCounters::Add(counters_->droppedCapture, messages);
    if (!lossTold_.exchange(true) && options_.firstLoss)
        options_.firstLoss(WriteError());
}

PcapngStatistics CaptureWriter::Statistics() const
{
    PcapngStatistics statistics;
    statistics.micros = RealTimeMicros();
    statistics.recordingDropped = lost_.load(std::memory_order_relaxed);
    statistics.received = written_ + statistics.recordingDropped;
    statistics.kernelDropped = counters_->droppedKernel.load(std::memory_order_relaxed) - kernelDropsAtStart_;
    return statistics;
}

} // namespace tembrel

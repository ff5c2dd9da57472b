#include "engine/capture_writer.h"

#include "engine/display_formatter.h"
#include "engine/pcapng_format.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace tembrel {
namespace {

// How long the writer sleeps when the ring is empty: short beside what the ring holds at
// any rate a port can reach.
constexpr std::chrono::milliseconds WriterIdlePause{2};

std::uint16_t LinkType(PortKind kind) { return IsSerialKind(kind) ? LinkTypeUser0 : LinkTypeIpv4; }

bool WriteAll(int fd, const std::string& bytes)
{
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

CaptureFileError::CaptureFileError(const std::string& path, int error)
    : std::runtime_error(path + ": " + std::strerror(error)), errorCode(error)
{
}

CaptureWriter::CaptureWriter(const std::string& path, const CaptureOptions& options,
                             std::shared_ptr<PortCounters> counters)
    : options_(options), counters_(std::move(counters)), ring_(options.ringBytes)
{
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd_ < 0)
        throw CaptureFileError(path, errno);
    if (options_.format == CaptureFormat::Pcapng && !WriteAll(fd_, PcapngFileHeader(LinkType(options_.portKind)))) {
        const int error = errno;
        ::close(fd_);
        throw CaptureFileError(path, error);
    }
    thread_ = std::thread(&CaptureWriter::Run, this);
}

CaptureWriter::~CaptureWriter()
{
    closing_.store(true, std::memory_order_release);
    thread_.join();
    ::close(fd_);
}

void CaptureWriter::Put(const CaptureEntry& entry)
{
    if (!ring_.Put(entry))
        PortCounters::Add(counters_->droppedCapture);
}

void CaptureWriter::Run()
{
    std::string buffer;
    for (;;) {
        // Read the flag first: whatever was put before it was set is drained below.
        const bool closing = closing_.load(std::memory_order_acquire);
        const std::size_t written = WriteWaiting(buffer);
        if (closing)
            return;
        if (written == 0)
            std::this_thread::sleep_for(WriterIdlePause);
    }
}

std::size_t CaptureWriter::WriteWaiting(std::string& buffer)
{
    buffer.clear();
    MessageRecord record;
    const std::size_t entries = ring_.Drain([&](const CaptureEntry& entry) {
        if (options_.format == CaptureFormat::Pcapng) {
            AppendPcapngPacket(buffer, entry, LinkType(options_.portKind), ipIdentification_);
            return;
        }
        record.type = entry.recordType;
        record.length = static_cast<std::uint16_t>(entry.payload.size());
        if (!entry.payload.empty())
            std::memcpy(record.payload.data(), entry.payload.data(), entry.payload.size());
        record.sender = entry.source; // of a sent datagram: this machine
        record.arrivalMicros = entry.micros;
        buffer += FormatLogLine(record, options_.display, options_.portKind);
    });
    Flush(buffer, entries);
    return entries;
}

void CaptureWriter::Flush(std::string& buffer, std::size_t entries)
{
    if (entries == 0)
        return;
    if (WriteError() == 0 && !WriteAll(fd_, buffer))
        writeError_.store(errno != 0 ? errno : EIO, std::memory_order_relaxed);
    PortCounters::Add(WriteError() == 0 ? counters_->captured : counters_->droppedCapture, entries);
}

} // namespace tembrel

/*
 * Runs one port: it connects its worker and display-pump threads to the window and to the user's
 * commands. Settings, send records, display settings, the recording and the line device each sit
 * behind their own mutex and are copied out whole. Flags such as stopRequested, paused and
 * cyclicRunning are atomics the threads poll. Records wait in the display queue, or in a backlog
 * ring while show-all is on, until the pump formats them with Format, which carries line state
 * from one record to the next. A new recording is swapped in under captureLock_, and each
 * CaptureLink picks it up through a version counter.
 */
#include "engine/port_engine.h"

#include "engine/port_kind_table.h"
#include "engine/window_messages.h"
#include "engine/workers.h"

#include <algorithm>
#include <ctime>
#include <utility>

namespace tembrel {

PortEngine::PortEngine(PortKind kind, PortWindow& window, std::uint32_t localAddress)
    : portKind(kind), window_(window), words_(ComparisonWords::FromStringTable())
{
    settings_.localAddress = localAddress;
    displaySettings_.portKind = kind;
    // Every send slot starts with the sender EmptySender returns, before any message is built into
    // it.
    for (auto& record : sendRecords_)
        record.sender = EmptySender();
}

PortEngine::~PortEngine()
{
    // The stop is requested and the worker woken before both threads are joined.
    ClosePort();
    JoinThreads();
}

void PortEngine::JoinThreads()
{
    if (worker_.joinable())
        worker_.join();
    if (pump_.joinable())
        pump_.join();
}

std::string PortEngine::LineDevice() const
{
    std::lock_guard guard(lineDeviceLock_);
    return lineDevice_;
}

void PortEngine::SetLineDevice(const std::string& path)
{
    std::lock_guard guard(lineDeviceLock_);
    lineDevice_ = path;
}

void PortEngine::CopySettings(const PortSettings& settings, const SerialLineSettings& line)
{
    std::lock_guard guard(settingsLock_);
    // The version advances only on a real change, so comparing versions tells a reader whether the
    // talk settings changed.
    if (talk_ != settings.talk) {
        talk_ = settings.talk;
        talkVersion_.fetch_add(1, std::memory_order_release);
    }
    settings_.receivePort = settings.receivePort;
    settings_.joinMulticast = settings.joinMulticast;
    settings_.multicastGroup = settings.multicastGroup;
    settings_.destinationPort = settings.destinationPort;
    settings_.destinationAddress = settings.destinationAddress;
    settings_.sendMode = settings.sendMode;
    settings_.sendInterval = settings.sendInterval;
    settings_.localPort = settings.localPort;
    settings_.bindAddress = settings.bindAddress;
    settings_.maxClients = settings.maxClients;
    // Only serial-line kinds take the line settings. For them, sendMode and sendInterval from
    // `line` overwrite the values just copied from `settings`.
    if (!KindRow(portKind).serialLine)
        return;
    // The COM number is the line's index plus one: index 0 gives 1.
    settings_.comNumber = SerialLineIndex(portKind) + 1;
    settings_.baudRate = line.baudRate;
    settings_.parityIndex = line.parityIndex;
    settings_.stopBitsIndex = line.stopBitsIndex;
    settings_.dataBits = line.dataBits;
    settings_.flowControl = line.flowControl;
    settings_.sendMode = line.sendMode;
    settings_.sendInterval = line.sendInterval;
    settings_.devicePath = line.devicePath;
}

void PortEngine::BuildStoredMessages(const PortSettings& settings)
{
    for (std::size_t i = 0; i < StoredMessageCount; ++i) {
        const StoredMessage& message = settings.messages[i];
        BuildSendRecord(message.enabled, message.format, message.text, i, message.fields);
    }
}

void PortEngine::ApplySettings(bool start, const PortSettings& settings, const SerialLineSettings& line)
{
    CopySettings(settings, line);
    // Only kinds that send rebuild their stored message slots.
    if (KindSends(portKind))
        BuildStoredMessages(settings);

    if (!start) {
        if (!worker_.joinable())
            return; // the worker takes them when it starts
        // A running worker is told to restart and woken, so it can take up the settings copied
        // above.
        restartRequested.store(1);
        WakeWorker();
        return;
    }
    if (worker_.joinable())
        return; // started once only
    // The worker function comes from the kind's table row, while the display pump is the same for
    // every kind. Both threads hold a reference to this engine, and the destructor joins them.
    worker_ = std::thread(KindRow(portKind).worker, std::ref(*this));
    pump_ = std::thread(DisplayPump, std::ref(*this));
}

WorkerSettings PortEngine::Settings() const
{
    std::lock_guard guard(settingsLock_);
    return settings_;
}

TalkSettings PortEngine::Talk() const
{
    std::lock_guard guard(settingsLock_);
    return talk_;
}

void PortEngine::ClosePort()
{
    // The flag is stored before the wake, so a worker woken by either event finds the request
    // already set.
    stopRequested.store(1);
    WakeWorker();
}

void PortEngine::WakeWorker()
{
    // Only worker-wake kinds wait on wakeEvent; lineWake is set for every kind.
    if (KindRow(portKind).sendPath == SendPath::WorkerWake)
        wakeEvent.Set();
    lineWake.Set();
}

bool PortEngine::SendCommandEnabled() const { return KindSends(portKind); }

void PortEngine::TogglePause() { paused.store(paused.load() ? 0 : 1); }

void PortEngine::Trigger()
{
    // Worker-wake kinds send from their worker. Every other kind gets UM_SEND_NEXT posted to its
    // window.
    if (KindRow(portKind).sendPath == SendPath::WorkerWake)
        wakeEvent.Set();
    else
        window_.PostMessage(UM_SEND_NEXT);
}

void PortEngine::SendCommand()
{
    if (!SendCommandEnabled())
        return;
    const WorkerSettings settings = Settings();
    // Single step sends one message per command. In any other mode the command starts or stops the
    // window's timer, whose ticks reach OnTimer.
    if (settings.sendMode == SendMode::SingleStep) {
        Trigger();
        return;
    }
    if (cyclicRunning.load()) {
        cyclicRunning.store(0);
        window_.KillTimer();
    } else {
        cyclicRunning.store(1);
        // A zero or negative interval must never spin the timer.
        window_.SetTimer(std::chrono::milliseconds(std::max(settings.sendInterval, MinimumSendIntervalMs)));
    }
}

void PortEngine::OnTimer() { Trigger(); }

// A stall's skipped ticks are added all at once.
void PortEngine::OnTicksMissed(std::uint64_t count) { PortCounters::Add(counters_->cycleMissed, count); }

void PortEngine::StepTaken()
{
    // The count is raised before stepWake is set, so a waiter woken by the event already sees it.
    stepsTaken_.fetch_add(1);
    stepWake.Set();
}

void PortEngine::SendStep()
{
    // Queued, the worker counts the step once the line has taken it; otherwise it ends here.
    bool queued = false;
    // exchange clears the flag as it reads it, so one QuickSend is queued once even if SendStep
    // runs again. A pending quick send goes ahead of the stored-message rotation.
    if (quickSendPending.exchange(0)) {
        queued = serialSendQueue.Push(SendRecord(QuickSendSlot));
    } else {
        SendRotation& rotation = serialSendIndex();
        if (const auto next = NextStoredMessage(rotation)) {
            queued = serialSendQueue.Push(next->second); // a full queue skips the message; the index moves on
            rotation.MovePast(next->first);
        }
    }
    if (queued)
        lineWake.Set();
    else
        StepTaken();
}

void PortEngine::QuickSend(TextFormat format, std::string_view text)
{
    // The record is built before the flag is set, so a step that sees the flag finds the new text
    // already in the slot.
    BuildSendRecord(SendRecordEnabled, format, text, QuickSendSlot, Talk().quickSend);
    quickSendPending.store(1);
    Trigger();
}

void PortEngine::SetQuickSendFields(const MessageFields& fields)
{
    std::lock_guard guard(settingsLock_);
    talk_.quickSend = fields;
}

DisplaySettings PortEngine::GetDisplaySettings() const
{
    std::lock_guard guard(displaySettingsLock_);
    return displaySettings_;
}

void PortEngine::SetDisplaySettings(const DisplaySettings& settings)
{
    std::lock_guard guard(displaySettingsLock_);
    displaySettings_ = settings;
    // The backlog ring is created the first time show-all is turned on and never reset here, so a
    // pump holding its pointer keeps a live ring. The release store publishes it fully built.
    if (settings.showAllMessages && !showAllBacklogOwner_) {
        showAllBacklogOwner_ = std::make_unique<CaptureRing>(ShowAllBufferBytes);
        showAllBacklog_.store(showAllBacklogOwner_.get(), std::memory_order_release);
    }
    showAll_.store(settings.showAllMessages != 0 ? 1 : 0);
    // A pump asleep on the queue takes up the buffer at once.
    displayQueue.WakeConsumer();
}

void PortEngine::BuildSendRecord(int enabled, TextFormat format, std::string_view text, std::size_t slot,
                                 const MessageFields& fields)
{
    std::lock_guard guard(sendRecordsLock_);
    // .at throws for a slot out of range instead of writing past the array.
    FillSendRecord(sendRecords_.at(slot), enabled, format, text, fields);
}

MessageRecord PortEngine::SendRecord(std::size_t slot) const
{
    std::lock_guard guard(sendRecordsLock_);
    return sendRecords_.at(slot);
}

std::optional<std::pair<std::size_t, MessageRecord>> PortEngine::NextStoredMessage(SendRotation& rotation) const
{
    std::lock_guard guard(sendRecordsLock_);
    // A slot counts as enabled when its record has a nonzero type. The record is copied under the
    // lock, so the caller gets it whole.
    const auto slot = rotation.NextEnabled([this](std::size_t i) { return sendRecords_[i].type != 0; });
    if (!slot)
        return std::nullopt;
    return std::pair{*slot, sendRecords_[*slot]};
}

void PortEngine::StartCapture(const std::string& path, CaptureFormat format, std::size_t ringBytes)
{
    CaptureOptions options;
    options.format = format;
    options.ringBytes = ringBytes;
    options.portKind = portKind;
    // The interface and display settings are copied as they are now; later changes do not reach
    // this recording.
    options.interface = KindRow(portKind).recordedAs(Settings());
    options.display = GetDisplaySettings();
    options.firstLoss = [&window = window_](int writeError) { window.RecordingLosing(writeError); };
    // Whichever thread lets go of the writer last, the closer's thread destroys it.
    std::shared_ptr<CaptureWriter> writer(new CaptureWriter(path, options, counters_), [this](CaptureWriter* ended) {
        try {
            captureCloser_.Close(std::unique_ptr<CaptureWriter>(ended));
        } catch (...) {
            // Not handed over (no memory, no thread): destroyed here or by the closer's end.
        }
    });
    std::shared_ptr<CaptureWriter> replaced;
    {
        std::lock_guard guard(captureLock_);
        // The old writer leaves the lock in `replaced` and is released only when this function
        // returns, so its deleter never runs under captureLock_.
        replaced = std::exchange(capture_, std::move(writer));
        // Raising the version with release order tells each CaptureLink to fetch capture_ again.
        captureVersion_.fetch_add(1, std::memory_order_release);
    }
    lineWake.Set(); // a quiet port lets go of the replaced recording now
}

void PortEngine::StopCapture()
{
    std::shared_ptr<CaptureWriter> ended;
    {
        std::lock_guard guard(captureLock_);
        ended = std::move(capture_);
        captureVersion_.fetch_add(1, std::memory_order_release);
    }
    lineWake.Set(); // a quiet port lets go of the recording now, and its file is closed
}

bool PortEngine::Capturing() const
{
    std::lock_guard guard(captureLock_);
    return capture_ != nullptr;
}

int PortEngine::CaptureWriteError() const
{
    std::lock_guard guard(captureLock_);
    // Reports 0 when no recording runs.
    return capture_ != nullptr ? capture_->WriteError() : 0;
}

CaptureWriter* PortEngine::CaptureLink::Current()
{
    // Versions are compared without the lock, and the lock is taken only after a change. The
    // link's shared_ptr keeps a replaced writer alive until the link's first call after the
    // change.
    const unsigned version = engine_.captureVersion_.load(std::memory_order_acquire);
    if (version != seen_) {
        std::lock_guard guard(engine_.captureLock_);
        writer_ = engine_.capture_;
        seen_ = version;
    }
    return writer_.get();
}

bool PortEngine::CaptureLink::HasRoomFor(std::size_t payload)
{
    const CaptureWriter* writer = Current();
    // With no recording, every payload counts as fitting.
    return writer == nullptr || writer->HasRoomFor(payload);
}

void PortEngine::CaptureLink::Record(const MessageRecord& record, CaptureDirection direction,
                                     const sockaddr_in& source, const sockaddr_in& destination,
                                     std::uint32_t originalLength)
{
    // arrivalsWatched_ holds a message count to wait for. Once received plus sent reach it,
    // exchange to 0 lets exactly one caller post UM_ARRIVALS_COUNTED, even if several see the
    // count together. This check runs whether or not a recording is active.
    if (const std::uint64_t watched = engine_.arrivalsWatched_.load(std::memory_order_relaxed); watched != 0) {
        const PortCounts counts = engine_.counters_->Read();
        if (counts.received + counts.sent >= watched && engine_.arrivalsWatched_.exchange(0) != 0)
            engine_.window_.PostMessage(UM_ARRIVALS_COUNTED);
    }
    CaptureWriter* writer = Current();
    if (writer == nullptr)
        return;
    CaptureEntry entry = CaptureEntry::Of(record);
    entry.message.sender = source;
    entry.destination = destination;
    entry.direction = direction;
    // The original length is never less than what the record holds: 100 given for a 120-byte
    // record gives 120.
    entry.originalLength = std::max<std::uint32_t>(originalLength, record.length);
    writer->Put(entry);
}

void PortEngine::WorkerStopped()
{
    // The consumer is woken so a pump asleep on the queue notices that the worker stopped.
    stopped.store(1);
    displayQueue.WakeConsumer();
}

void PortEngine::ToDisplay(const MessageRecord& record)
{
    // A record the display could not take is counted in droppedDisplay.
    if (!TryDisplay(record))
        PortCounters::Add(counters_->droppedDisplay);
}

bool PortEngine::TryDisplay(const MessageRecord& record)
{
    CaptureRing* backlog = showAllBacklog_.load(std::memory_order_acquire);
    // Both the ring and show-all must be set. The ring stays after show-all is turned off, so its
    // presence alone does not decide the path.
    return backlog != nullptr && showAll_.load(std::memory_order_relaxed) ? backlog->Put(CaptureEntry::Of(record))
                                                                          : displayQueue.Push(record);
}

FormatFlags PortEngine::CurrentFormatFlags() const
{
    FormatFlags flags;
    flags.paused = paused.load() != 0;
    flags.separateSent = separateSent.load() != 0;
    flags.portKind = portKind;
    // With show-all on, arrival times are shown in milliseconds.
    flags.arrivalTimeInMilliseconds = showAll_.load() != 0;
    return flags;
}

std::optional<FormattedRecord> PortEngine::Format(const MessageRecord& record, const DisplaySettings& settings,
                                                  FormatFlags flags)
{
    // A piece from another sender than the line's (another client of a server) starts a line.
    flags.continuationOnNewLine = messageLine_ == MessageLine::Interrupted ||
                                  (record.Is(RecordType::Continuation) && !SameEndpoint(record.sender, lineSender_));
    // Local time is read only when times are shown; otherwise `now` stays zeroed.
    std::tm now{};
    if (settings.showTime) {
        const std::time_t t = std::time(nullptr);
        localtime_r(&t, &now);
    }
    // A continuation goes where its message's first piece went: on the display, or nowhere.
    if (record.Is(RecordType::Continuation) && messageLine_ == MessageLine::Hidden)
        return std::nullopt;
    auto out = FormatDisplayText(record, settings, flags, words_, now);
    // Sent records and connection events are whole; the pieces that follow them continue
    // the received message, whose line a line of theirs in the view leaves behind.
    if (!record.Is(RecordType::Sent) && !IsConnectionEvent(record.type)) {
        // messageLine_ and lineSender_ carry over between calls, so records must reach Format in
        // the order they arrived.
        messageLine_ = out ? MessageLine::Last : MessageLine::Hidden;
        lineSender_ = record.sender;
    } else if (out && out->target == DisplayTarget::View && messageLine_ == MessageLine::Last)
        messageLine_ = MessageLine::Interrupted;
    return out;
}

void PortEngine::FormatRecord(const MessageRecord& record)
{
    // Empty records and connection events do not count as arrivals.
    if (record.length != 0 && !IsConnectionEvent(record.type))
        window_.RecordsArrived(1);
    const auto out = Format(record, GetDisplaySettings(), CurrentFormatFlags());
    if (!out)
        return;
    if (out->target == DisplayTarget::Separated)
        window_.AppendSeparated(out->text);
    else
        window_.AppendText(out->text);
}

void PortEngine::ShowWaiting()
{
    const DisplaySettings settings = GetDisplaySettings();
    const FormatFlags flags = CurrentFormatFlags();
    std::string view;
    std::string separated;
    std::size_t arrived = 0;
    const auto show = [&](const MessageRecord& record) {
        const bool message = !IsConnectionEvent(record.type);
        // Connection events pass through Format but add 0 to shown and to the arrivals.
        PortCounters::Add(counters_->shown, message ? 1 : 0);
        arrived += record.length != 0 && message ? 1 : 0;
        if (const auto out = Format(record, settings, flags))
            (out->target == DisplayTarget::Separated ? separated : view) += out->text;
    };
    MessageRecord record;
    while (displayQueue.Pop(record)) // what came before the option was turned on
        show(record);
    if (CaptureRing* backlog = showAllBacklog_.load(std::memory_order_acquire)) {
        const auto showEntry = [&](const CaptureEntry& entry) {
            // Each ring entry is copied into the one reused record and then formatted like a
            // queued record.
            entry.CopyTo(record);
            show(record);
        };
        // A few entries at a time, until the batch is as large as the window takes at once.
        constexpr std::size_t EntriesPerStep = 32;
        // The batch size is checked only between steps, so a batch can pass ShowAllBatchBytes by
        // up to one step of 32 entries. The loop also ends when a step drains nothing.
        while (view.size() + separated.size() < ShowAllBatchBytes && backlog->Drain(showEntry, EntriesPerStep) != 0) {
        }
    }
    // Text goes to the window once per batch, not once per record.
    if (arrived != 0)
        window_.RecordsArrived(arrived);
    if (!view.empty())
        window_.AppendText(view);
    if (!separated.empty())
        window_.AppendSeparated(separated);
}

bool PortEngine::ShowingAll() const
{
    if (showAll_.load(std::memory_order_relaxed) != 0)
        return true;
    // Turned off with records still in the buffer: they are shown once more, all together.
    return ShowAllBuffered();
}

bool PortEngine::ShowAllBuffered() const
{
    const CaptureRing* backlog = showAllBacklog_.load(std::memory_order_acquire);
    return backlog != nullptr && !backlog->Empty();
}

void PortEngine::DropWaiting()
{
    // Connection events are not messages: they leave uncounted.
    MessageRecord record;
    // Drops from both the queue and the backlog, so nothing that was waiting is left behind.
    while (displayQueue.Pop(record))
        PortCounters::Add(counters_->droppedDisplay, IsConnectionEvent(record.type) ? 0 : 1);
    if (CaptureRing* backlog = showAllBacklog_.load(std::memory_order_acquire))
        backlog->Drain([this](const CaptureEntry& entry) {
            PortCounters::Add(counters_->droppedDisplay, IsConnectionEvent(entry.message.type) ? 0 : 1);
        });
}

} // namespace tembrel

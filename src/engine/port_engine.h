#pragma once
// The engine of one port: the flags, queues, send records and settings copies that its
// threads share, the commands of its view, and the threads themselves (a transport worker of
// the port's kind and the display pump).
//
// Threads: the user-interface thread (the thread that constructs the engine and calls every
// public operation), the worker and the display pump. The engine talks back through the
// PortWindow it is given, which must outlive it.
//
// Ending: ClosePort() asks the worker to stop; the worker sets `stopped` as its last act,
// the pump then posts UM_PORT_STOPPED and ends. Destroy the engine after that message (the
// destructor joins both threads; destroying it earlier asks for the stop first and waits,
// which is only safe where the window never blocks the pump, as in tests and the CLI).

#include "engine/auto_reset_event.h"
#include "engine/capture_closer.h"
#include "engine/capture_writer.h"
#include "engine/connection_board.h"
#include "engine/display_formatter.h"
#include "engine/display_settings.h"
#include "engine/message_record.h"
#include "engine/port_counters.h"
#include "engine/port_settings.h"
#include "engine/port_window.h"
#include "engine/record_queue.h"
#include "engine/reply_times.h"
#include "engine/send_schedule.h"
#include "engine/wake_descriptor.h"
#include "transport/serial_device_list.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace tembrel {

// What the worker reads; ApplySettings writes it before it sets restartRequested.
struct WorkerSettings {
    int receivePort = DefaultUdpPort;
    int joinMulticast = 0;
    std::uint32_t multicastGroup = DefaultGroupAddress; // host order
    std::uint32_t localAddress = 0xFFFFFFFFu;           // host order
    int destinationPort = DefaultUdpPort;
    std::uint32_t destinationAddress = DefaultGroupAddress; // host order
    SendMode sendMode = SendMode::Cyclic;
    int sendInterval = 1000;
    int baudRate = 9600;
    int parityIndex = 0;
    int stopBitsIndex = 0;
    int dataBits = 8;
    FlowControl flowControl = FlowControl::None;
    int comNumber = 0; // 1 or 2 on serial ports
    std::string devicePath;
    int localPort = 0;
    std::uint32_t bindAddress = 0; // host order
    int maxClients = DefaultMaxClients;
};

class PortEngine {
public:
    // `localAddress` (host order) is this machine's address, the interface of group joins.
    PortEngine(PortKind kind, PortWindow& window, std::uint32_t localAddress);
    ~PortEngine();
    PortEngine(const PortEngine&) = delete;
    PortEngine& operator=(const PortEngine&) = delete;

    // Copies the settings the threads need (`line` is read for serial kinds only; the talk
    // settings take effect for what is received and sent from then on). With
    // `start` true, once, starts the worker and the display pump; otherwise asks the running
    // worker to re-read them (before the start: only copies them, for a recording that starts
    // with the port). A running cycle keeps its interval.
    void ApplySettings(bool start, const PortSettings& settings, const SerialLineSettings& line);

    // Commands of the view.
    void ClosePort();          // close the port
    void TogglePause();        // pause display
    void SendCommand();        // one step, or start/stop the cycle
    bool SendCommandEnabled() const;
    bool SendCommandChecked() const { return SendCommandEnabled() && cyclicRunning.load() != 0; }
    void OnTimer();            // timer 1; any thread
    // Timer 1 fell behind and skipped `count` ticks rather than send them in a burst; any
    // thread. Counted in cycleMissed.
    void OnTicksMissed(std::uint64_t count);
    void SendStep();           // UM_SEND_NEXT on serial ports
    // The quick-send bar's message, with the talk settings' quick-send fields: into the
    // quick-send slot, then sent before the next stored message.
    void QuickSend(TextFormat format, std::string_view text);
    // The quick-send bar's own choice of those fields: taken at once, with no restart of the
    // port as ApplySettings would.
    void SetQuickSendFields(const MessageFields& fields);

    // Display settings: read by the pump for every record, replaced whole by the dialog.
    DisplaySettings GetDisplaySettings() const;
    void SetDisplaySettings(const DisplaySettings& settings);

    // Fills send record `slot` (0..4) from a message text; see FillSendRecord.
    void BuildSendRecord(int enabled, TextFormat format, std::string_view text, std::size_t slot,
                         const MessageFields& fields = {});
    // A copy of send record `slot`, taken under the send records' lock.
    MessageRecord SendRecord(std::size_t slot) const;
    // The stored message that `rotation` chooses next, as a copy with its slot, all under the
    // send records' lock. Nothing when no stored message is enabled.
    std::optional<std::pair<std::size_t, MessageRecord>> NextStoredMessage(SendRotation& rotation) const;

    WorkerSettings Settings() const;
    // The talk settings ApplySettings took last, and a number that changes with each take.
    TalkSettings Talk() const;
    unsigned TalkVersion() const { return talkVersion_.load(std::memory_order_acquire); }

    const PortKind portKind;

    // Flags shared with the threads, 0 or 1.
    std::atomic<int> separateSent{0};
    std::atomic<int> quickSendPending{0};
    std::atomic<int> stopped{0};
    std::atomic<int> stopRequested{0};
    std::atomic<int> cyclicRunning{0};
    std::atomic<int> paused{0};
    std::atomic<int> restartRequested{0};
    // Send steps (one per wake of the UDP send worker, one per SendStep of a serial port)
    // that are done: sent, or given up. Triggers that come before the last one is done may
    // share a wake, so a caller that must have every one of its steps sent (tembrel-cli
    // reading lines) issues the next only once this has counted the one before; stepWake
    // tells it when to look.
    std::uint64_t StepsTaken() const { return stepsTaken_.load(); }
    void StepTaken(); // any thread: counts a step done and sets stepWake
    // Readable once a step is done; whoever waits on it clears it before looking.
    WakeDescriptor stepWake;
    // Received messages that matched the talk settings' watch pattern.
    std::atomic<std::uint64_t> watchMatches{0};
    AutoResetEvent wakeEvent;
    // Serial and UDP receive ports: set with every change the worker must see at once (stop,
    // settings, a queued message, a recording started or ended); it waits on its line or
    // socket and on this together.
    WakeDescriptor lineWake;
    // Serial ports: 1 while the device has vanished (written by the worker before it posts
    // UM_LINE_LOST or UM_LINE_RESTORED); lineLostError is the system's reason (errno).
    std::atomic<int> lineLost{0};
    std::atomic<int> lineLostError{0};
    // Serial ports: where devices and their identities are looked for; set before the start.
    DeviceTree deviceTree;
    // Serial ports: the device the line has open now, set by the worker before it posts
    // UM_LINE_RESTORED (an adapter found again by its identity may be under another name).
    // Any thread.
    std::string LineDevice() const;
    void SetLineDevice(const std::string& path);

    RecordQueue displayQueue;
    RecordQueue serialSendQueue;

    // Worker thread: hands a record to the display pump; a full queue drops it, counted.
    void ToDisplay(const MessageRecord& record);
    // Worker thread, as its last act: sets `stopped` and wakes the pump, which then posts
    // UM_PORT_STOPPED at once.
    void WorkerStopped();

    // Worker thread: the same, but a record that finds no room is not counted: false.
    bool TryDisplay(const MessageRecord& record);

    // TCP ports: the state of their connections, and where a server's sends go.
    ConnectionBoard& Connections() { return connections_; }
    const ConnectionBoard& Connections() const { return connections_; }

    // User-interface thread: records every message the port receives or sends from now on
    // into `path` (see CaptureWriter), replacing a recording that runs; the text log takes
    // the display settings of this moment, the pcapng file names the port by its settings
    // (its kind row's recordedAs). The recording's first lost message is told to the window
    // (PortWindow::RecordingLosing). `ringBytes`: what the recording holds for its writer.
    // Throws CaptureFileError.
    void StartCapture(const std::string& path, CaptureFormat format, std::size_t ringBytes = CaptureRingBytes);
    // Ends the recording without waiting for the disk: the file is complete once the worker
    // has let go of it (at once on a receive or serial port, which this wakes; at the next
    // send or the stop on a UDP send port) and the writer has written the rest on a thread
    // of the engine's, which the engine's destruction awaits.
    void StopCapture();
    bool Capturing() const;
    // errno of the running recording's first failed write; 0 while all went well or when
    // nothing records.
    int CaptureWriteError() const;

    // User-interface thread, before the port starts: posts UM_ARRIVALS_COUNTED once, when
    // `count` messages have been received or sent (as counted in received + sent).
    void WatchArrivals(std::uint64_t count) { arrivalsWatched_.store(count); }

    // Worker thread: the recording that runs, if any (one atomic load when nothing changed).
    class CaptureLink {
    public:
        explicit CaptureLink(PortEngine& engine) : engine_(engine) {}
        // The recording that runs now; lets go of one that has ended.
        CaptureWriter* Current();
        // Whether received messages of `payload` bytes in all would be recorded now (true
        // while nothing records).
        bool HasRoomFor(std::size_t payload);
        // Every message the port received or sent, once counted, comes here: recorded when a
        // recording runs, and told to a watch of arrivals. `source`: where it came from as the
        // recording shows it (a sent datagram: this machine). `originalLength`: how long the
        // message really was, when longer than the record holds.
        void Record(const MessageRecord& record, CaptureDirection direction, const sockaddr_in& source = {},
                    const sockaddr_in& destination = {}, std::uint32_t originalLength = 0);

    private:
        PortEngine& engine_;
        unsigned seen_ = ~0u;
        std::shared_ptr<CaptureWriter> writer_;
    };

    // The port's counters (see port_counters.h); shared so that they outlive the engine for
    // whoever reports them last.
    PortCounters& Counters() { return *counters_; }
    std::shared_ptr<const PortCounters> SharedCounters() const { return counters_; }
    // The times from sent messages to their replies; shared as the counters are.
    ReplyTimes& Replies() { return *replyTimes_; }
    std::shared_ptr<const ReplyTimes> SharedReplyTimes() const { return replyTimes_; }

    // Display pump: formats one record and hands its text to the window.
    void FormatRecord(const MessageRecord& record);
    // Display pump, while every message is shown: formats all that wait and hands them to
    // the window as one text (and one for the separated display).
    void ShowWaiting();
    bool ShowingAll() const; // the option is on, or its buffer still holds records
    bool ShowAllBuffered() const; // the option's buffer holds records
    // Display pump, once the worker has ended: what still waits is counted as dropped.
    void DropWaiting();
    PortWindow& Window() { return window_; }

private:
    void CopySettings(const PortSettings& settings, const SerialLineSettings& line);
    void BuildStoredMessages(const PortSettings& settings);
    void Trigger(); // one send: wake a worker that sends when woken, or post UM_SEND_NEXT
    void WakeWorker(); // a flag changed that the worker must see at once
    void JoinThreads();
    FormatFlags CurrentFormatFlags() const;
    // Formats a record; nothing when the pause, a rule or its message's fate keeps it off the
    // display.
    std::optional<FormattedRecord> Format(const MessageRecord& record, const DisplaySettings& settings,
                                          FormatFlags flags);

    std::atomic<std::uint64_t> stepsTaken_{0};
    PortWindow& window_;
    const ComparisonWords words_;
    const std::shared_ptr<PortCounters> counters_ = std::make_shared<PortCounters>();
    const std::shared_ptr<ReplyTimes> replyTimes_ = std::make_shared<ReplyTimes>();

    ConnectionBoard connections_;

    mutable std::mutex settingsLock_;
    WorkerSettings settings_;
    TalkSettings talk_;
    std::atomic<unsigned> talkVersion_{0};

    mutable std::mutex lineDeviceLock_;
    std::string lineDevice_;

    mutable std::mutex displaySettingsLock_;
    DisplaySettings displaySettings_;
    // The show-all display's buffer, made the first time the option is turned on and kept.
    std::unique_ptr<CaptureRing> showAllBacklogOwner_;
    std::atomic<CaptureRing*> showAllBacklog_{nullptr};
    std::atomic<int> showAll_{0};

    mutable std::mutex sendRecordsLock_;
    std::array<MessageRecord, SendRecordCount> sendRecords_{};

    // Declared before capture_: it outlives every reference to a writer.
    CaptureCloser captureCloser_;
    mutable std::mutex captureLock_;
    std::shared_ptr<CaptureWriter> capture_;
    std::atomic<unsigned> captureVersion_{0};
    std::atomic<std::uint64_t> arrivalsWatched_{0}; // 0: nobody watches

    std::thread worker_;
    std::thread pump_;

    // Display pump only: where the message that continuation records extend stands. Hidden:
    // a piece of it was kept off, so the rest is too. Last: its line is the view's last.
    // Interrupted: shown, but a sent line came after it. Data before any first piece is
    // still shown.
    enum class MessageLine { Hidden, Last, Interrupted };
    MessageLine messageLine_ = MessageLine::Last;
    sockaddr_in lineSender_ = EmptySender(); // the sender of the message on that line
};

} // namespace tembrel

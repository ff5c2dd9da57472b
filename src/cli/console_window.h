#pragma once
// The window of a port run by tembrel-cli: the thread that runs Run() plays the
// user-interface thread. Posted messages, appends and timer 1 are handled there, in order;
// appends are synchronous hand-overs as in the desktop view. Messages go to stderr.

#include "cli/line_output.h"
#include "cli/text_encoding.h"
#include "engine/port_settings.h"
#include "engine/port_window.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <string>

namespace tembrel {
class PortEngine;
}

namespace tembrel::cli {

struct RunLimits {
    std::optional<long> count;                     // messages received or sent (WatchArrivals)
    std::optional<std::chrono::nanoseconds> duration;
    bool linesFromStdin = false;                   // one send per stdin line
    // A TCP client's lines wait for its connection, so that a script's first lines are not
    // dropped while it connects.
    bool linesAwaitConnection = false;
    TextFormat quickSendFormat = TextFormat::Hex;  // for a line with text
    std::optional<std::chrono::nanoseconds> statsEvery; // the port's counts on stderr
    // A vanished serial device is waited for; a TCP client connects again after a failure.
    bool reconnect = false;
    bool replyTimes = false;                       // the port sends: its stats have reply times
    // --expect: a message matching the port's watch pattern must come within `expectTimeout`
    // of the start, or with linesFromStdin of each line's send (the next line waits for it).
    bool expect = false;
    std::chrono::milliseconds expectTimeout{1000};
};

// How a run ended.
enum class RunEnd {
    Done,         // by a limit, a signal, the end of stdin or the reader of the output leaving
    PortFailed,   // the port could not open, stopped by itself or lost its serial device
    OutputFailed, // the output could not be written (told on stderr)
    NotExpected,  // --expect: no matching message came in time (told on stderr)
};

class ConsoleWindow : public PortWindow {
public:
    // `encoding` is the terminal's: of the stdin lines, and of the output in line mode.
    ConsoleWindow(int outputFd, bool raw, const std::string& encoding);
    ~ConsoleWindow() override;

    // Runs the port until it has stopped.
    RunEnd Run(PortEngine& engine, const RunLimits& limits);

    void PostMessage(int message) override;
    void AppendText(std::string_view text) override;
    void AppendSeparated(std::string_view text) override;
    void ShowMessage(int stringId, int osError) override;
    void SetTimer(std::chrono::milliseconds interval) override;
    void KillTimer() override;
    // Tells the loss on stderr.
    void RecordingLosing(int writeError) override;

    // Whether the recording has lost messages; read once the engine is gone, all of the
    // recording written.
    bool RecordingLost() const { return recordingLost_.load(); }

private:
    struct Append {
        std::string text;
        bool done = false;
    };
    void Wake();
    // --expect: notes a match; true when the run ends (the match came, or the wait ran out).
    bool CheckExpect(PortEngine& engine, const RunLimits& limits, std::chrono::steady_clock::time_point now);
    bool HandleStdin(std::string& pending);
    // Sends the waiting lines, one step at a time: the next once the engine has done the one
    // before, so that no two share a send.
    void SendWaitingLines(PortEngine& engine, const RunLimits& limits);
    // True when the line made a send step.
    bool SendLine(PortEngine& engine, const RunLimits& limits, std::string_view line);

    int outputFd_;
    std::string encoding_; // the terminal's
    LineOutput output_;
    std::optional<TextToGbk> stdinToGbk_;
    long stdinLines_ = 0;
    std::deque<std::string> waitingLines_; // read from stdin, not yet sent
    std::uint64_t stepsIssued_ = 0;
    // --expect: waiting for a match beyond `expectBase_` matches until `expectDue_`.
    bool awaitingMatch_ = false;
    bool expectMet_ = false;
    bool expectFailed_ = false;
    std::uint64_t expectBase_ = 0;
    std::chrono::steady_clock::time_point expectDue_;
    int wakePipe_[2] = {-1, -1};

    std::mutex lock_;
    std::condition_variable appended_;
    std::deque<int> messages_;
    std::deque<Append*> appends_;
    bool openFailed_ = false;
    std::atomic<bool> recordingLost_{false};

    std::optional<std::chrono::milliseconds> timerInterval_;
    std::chrono::steady_clock::time_point timerDue_;
};

// SIGINT and SIGTERM end Run() at once, the orderly way, also when they come before it
// runs. Call first thing: it also unblocks them, should the parent have left them blocked.
// SIGPIPE is ignored: a reader that leaves shows as a failed write, which ends the run.
// SIGXFSZ is ignored: a recording beyond the file size limit shows as a failed write, which
// the recording tells.
void InstallStopSignals();

} // namespace tembrel::cli

#include "cli/console_window.h"

#include "cli/stats_line.h"
#include "engine/connection_text.h"
#include "engine/cycle_timer.h"
#include "engine/engine_limits.h"
#include "engine/failure_reason.h"
#include "engine/port_engine.h"
#include "engine/stop_signals.h"
#include "engine/window_messages.h"
#include "res/string_table.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace tembrel::cli {
namespace {

int g_stopSignals = -1;

void Drain(int fd)
{
    char buffer[256];
    while (::read(fd, buffer, sizeof buffer) > 0) {
    }
}

bool IsFatal(int stringId)
{
    return stringId == ids::IDS_RECEIVE_SOCKET_FAILED || stringId == ids::IDS_SEND_SOCKET_FAILED ||
           stringId == ids::IDS_SERIAL_OPEN_FAILED || stringId == ids::IDS_TCP_LISTEN_FAILED;
}

// "tembrel-cli: " and message `stringId`, with the reason for `osError` where it is not 0,
// in the terminal's encoding.
std::string MessageLine(int stringId, int osError, const std::string& encoding)
{
    std::string text = "tembrel-cli: ";
    text += Utf8ForTerminal(LoadResourceString(stringId), encoding);
    if (osError != 0) {
        text += " (";
        text += Utf8ForTerminal(FailureReason(stringId, osError), encoding);
        text += ')';
    }
    return text;
}

void WriteError(const std::string& text)
{
    [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, text.data(), text.size());
}

// Time after stdin ends in which the sends it asked for are made and shown.
constexpr std::chrono::milliseconds EndOfInputGrace{200};

} // namespace

void InstallStopSignals()
{
    g_stopSignals = tembrel::InstallStopSignals();
    ::signal(SIGPIPE, SIG_IGN);
    ::signal(SIGXFSZ, SIG_IGN);
}

ConsoleWindow::ConsoleWindow(int outputFd, bool raw, const std::string& encoding)
    : outputFd_(outputFd), encoding_(encoding), output_(outputFd, raw, GbkToTerminal::Open(encoding)),
      stdinToGbk_(TextToGbk::Open(encoding))
{
    if (::pipe2(wakePipe_, O_CLOEXEC | O_NONBLOCK) != 0)
        wakePipe_[0] = wakePipe_[1] = -1;
}

ConsoleWindow::~ConsoleWindow()
{
    for (const int fd : wakePipe_)
        if (fd >= 0)
            ::close(fd);
}

void ConsoleWindow::Wake()
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(wakePipe_[1], &byte, 1);
}

void ConsoleWindow::PostMessage(int message)
{
    {
        std::lock_guard guard(lock_);
        messages_.push_back(message);
    }
    Wake();
}

void ConsoleWindow::AppendText(std::string_view text)
{
    Append append{std::string(text)};
    std::unique_lock guard(lock_);
    appends_.push_back(&append);
    Wake();
    appended_.wait(guard, [&] { return append.done; });
}

void ConsoleWindow::AppendSeparated(std::string_view text)
{
    AppendText(text); // a console has one display
}

void ConsoleWindow::ShowMessage(int stringId, int osError)
{
    std::string text = MessageLine(stringId, osError, encoding_);
    if ((osError == EACCES || osError == EPERM) && stringId == ids::IDS_SERIAL_OPEN_FAILED)
        text += "\n  hint: serial devices usually belong to the group 'dialout': "
                "sudo usermod -aG dialout $USER, then log in again";
    WriteError(text + '\n');
    std::lock_guard guard(lock_);
    openFailed_ = openFailed_ || IsFatal(stringId);
}

void ConsoleWindow::RecordingLosing(int writeError)
{
    if (recordingLost_.exchange(true))
        return;
    WriteError(std::string("tembrel-cli: the recording loses messages from here on (") +
               (writeError != 0 ? std::strerror(writeError) : "the disk does not keep up") + ")\n");
}

void ConsoleWindow::SetTimer(std::chrono::milliseconds interval)
{
    timerInterval_ = interval;
    timerDue_ = std::chrono::steady_clock::now() + interval;
}

void ConsoleWindow::KillTimer() { timerInterval_.reset(); }

bool ConsoleWindow::SendLine(PortEngine& engine, const RunLimits& limits, std::string_view line)
{
    ++stdinLines_;
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    if (line.empty()) {
        engine.SendCommand();
        return true;
    }
    std::string converted;
    if (stdinToGbk_) {
        TextToGbk::Result result = stdinToGbk_->Convert(line);
        if (result.failAt) {
            WriteError("tembrel-cli: stdin line " + std::to_string(stdinLines_) + " cannot be converted from " +
                       stdinToGbk_->Encoding() + " to GBK (at byte " + std::to_string(*result.failAt) +
                       "); not sent\n");
            return false;
        }
        converted = std::move(result.text);
        line = converted;
    }
    if (line.size() > MaxPayload)
        WriteError("tembrel-cli: stdin line " + std::to_string(stdinLines_) + " cut to " + std::to_string(MaxPayload) +
                   " bytes\n");
    engine.QuickSend(limits.quickSendFormat, line);
    return true;
}

void ConsoleWindow::SendWaitingLines(PortEngine& engine, const RunLimits& limits)
{
    // A change of the connection is posted, which wakes the run to send them.
    if (limits.linesAwaitConnection && engine.Connections().Status().phase != ConnectionPhase::Connected)
        return;
    while (!waitingLines_.empty() && engine.StepsTaken() >= stepsIssued_ && !awaitingMatch_) {
        const std::string line = std::move(waitingLines_.front());
        waitingLines_.pop_front();
        const std::uint64_t matchesBefore = engine.watchMatches.load();
        if (!SendLine(engine, limits, line))
            continue;
        ++stepsIssued_;
        if (limits.expect) {
            awaitingMatch_ = true;
            expectBase_ = matchesBefore;
            expectDue_ = std::chrono::steady_clock::now() + limits.expectTimeout;
        }
    }
}

bool ConsoleWindow::CheckExpect(PortEngine& engine, const RunLimits& limits, std::chrono::steady_clock::time_point now)
{
    if (!awaitingMatch_)
        return false;
    if (engine.watchMatches.load() > expectBase_) {
        awaitingMatch_ = false;
        expectMet_ = true;
        return !limits.linesFromStdin;
    }
    if (now >= expectDue_) {
        awaitingMatch_ = false;
        expectFailed_ = true;
        std::string text = "tembrel-cli: no message matching --expect came within " +
                           std::to_string(limits.expectTimeout.count()) + " ms";
        if (limits.linesFromStdin)
            text += " of sending stdin line " + std::to_string(stdinLines_);
        WriteError(text + "\n");
        return true;
    }
    return false;
}

// Reads what stdin has and queues each whole line; the start of a line stays in `pending`.
// A line is searched for its end once, however many reads it takes to arrive.
bool ConsoleWindow::HandleStdin(std::string& pending)
{
    char buffer[65536];
    const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (n < 0)
        return errno == EINTR || errno == EAGAIN;
    if (n == 0) {
        if (!pending.empty()) // a last line without its line break
            waitingLines_.push_back(std::move(pending));
        pending.clear();
        return false;
    }
    const std::size_t searched = pending.size(); // holds no line break
    pending.append(buffer, static_cast<std::size_t>(n));
    std::size_t start = 0;
    for (std::size_t end = pending.find('\n', searched); end != std::string::npos; end = pending.find('\n', start)) {
        waitingLines_.emplace_back(pending, start, end - start);
        start = end + 1;
    }
    pending.erase(0, start);
    return true;
}

RunEnd ConsoleWindow::Run(PortEngine& engine, const RunLimits& limits)
{
    using Clock = std::chrono::steady_clock;
    const auto started = Clock::now();
    // A plain time point with a "never" value: GCC 12 at -O3 takes an optional one for
    // uninitialised (-Wmaybe-uninitialized), which -Werror turns into a failed release build.
    constexpr Clock::time_point Never = Clock::time_point::max();
    Clock::time_point endAt = Never;
    if (limits.duration)
        endAt = started + *limits.duration;
    Clock::time_point statsDue = Never;
    if (limits.statsEvery)
        statsDue = started + *limits.statsEvery;
    bool stdinOpen = limits.linesFromStdin;
    bool stdinEnded = false; // its last line is still to be sent
    std::string stdinPending;
    // A line's step is done when the worker has sent it, on its own thread, which then sets
    // the engine's step wake. Without a descriptor for it, the loop looks again this often.
    constexpr auto StepCheck = std::chrono::milliseconds(1);
    // Once the count has arrived, the port ends when the display has taken those messages in
    // (shown, or passed over by its pace); its recording has them all once it has ended.
    bool countArrived = false;
    const auto countTakenIn = [&] {
        const PortCounts c = engine.Counters().Read();
        return c.shown + c.droppedDisplay + c.droppedOversize >= static_cast<std::uint64_t>(*limits.count);
    };
    constexpr auto TakenInCheck = std::chrono::milliseconds(5);
    const int stepWakeFd = engine.stepWake.Fd();
    bool closing = false;
    bool lineLost = false; // a vanished serial device or a lost TCP connection ended the run
    const auto close = [&] {
        if (!closing)
            engine.ClosePort();
        closing = true;
        endAt = Never;
    };
    if (limits.expect && !limits.linesFromStdin) {
        awaitingMatch_ = true;
        expectDue_ = started + limits.expectTimeout;
    }
    // The output is watched for its reader leaving (a pipe's reader shows as an error on the
    // writing end), so an idle port also ends once "| head" has gone.
    bool watchOutput = true;
    bool outputEnded = false;
    bool outputFailed = false;
    const auto checkOutput = [&] {
        if (outputEnded || output_.Error() == 0)
            return;
        outputEnded = true;
        watchOutput = false;
        if (output_.Error() != EPIPE) {
            outputFailed = true;
            const std::string text = OutputFailedText(output_.Error());
            [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, text.data(), text.size());
        }
        close();
    };

    for (;;) {
        const auto now = Clock::now();
        Clock::time_point due = std::min(timerInterval_ ? std::min(endAt, timerDue_) : endAt, statsDue);
        // Lines wait for a step, or the end of stdin for the last one.
        const bool awaitingStep = (!waitingLines_.empty() || stdinEnded) && !closing;
        if (awaitingStep && stepWakeFd < 0)
            due = std::min(due, now + StepCheck);
        if (countArrived && !closing) // for at most the few records the display still holds
            due = std::min(due, now + TakenInCheck);
        if (awaitingMatch_ && !closing) // a match shows in a counter, which wakes nobody
            due = std::min({due, expectDue_, now + StepCheck});
        // To the nanosecond: a wait rounded up to whole milliseconds overshoots a 1 ms timer
        // by up to a whole interval, which the stall rule below then counts as a lost tick.
        timespec timeout{};
        if (due > now) {
            const auto wait = std::chrono::duration_cast<std::chrono::nanoseconds>(due - now);
            timeout.tv_sec = static_cast<time_t>(wait.count() / 1'000'000'000);
            timeout.tv_nsec = static_cast<long>(wait.count() % 1'000'000'000);
        }

        pollfd fds[5] = {{wakePipe_[0], POLLIN, 0}, {g_stopSignals, POLLIN, 0},
                         // Lines not yet sent hold the rest of stdin back: its writer waits.
                         {stdinOpen && waitingLines_.empty() ? STDIN_FILENO : -1, POLLIN, 0},
                         {watchOutput ? outputFd_ : -1, 0, 0},
                         {awaitingStep ? stepWakeFd : -1, POLLIN, 0}};
        ::ppoll(fds, 5, due == Never ? nullptr : &timeout, nullptr);
        if (fds[4].revents & POLLIN)
            engine.stepWake.Clear(); // before the steps are counted below

        if (fds[1].revents & POLLIN) {
            DrainStopSignals(g_stopSignals);
            close();
        }
        if (fds[2].revents & (POLLIN | POLLHUP | POLLERR)) {
            if (!HandleStdin(stdinPending)) {
                stdinOpen = false;
                stdinEnded = true;
            }
        }
        if (fds[3].revents & POLLNVAL) // no output to watch; a write will tell
            watchOutput = false;
        else if (fds[3].revents & (POLLERR | POLLHUP)) { // the reader has gone
            watchOutput = false;
            outputEnded = true;
            close();
        }
        Drain(wakePipe_[0]);

        std::deque<int> messages;
        std::deque<Append*> appends;
        {
            std::lock_guard guard(lock_);
            messages.swap(messages_);
            appends.swap(appends_);
        }
        for (Append* append : appends)
            output_.Write(append->text);
        checkOutput();
        if (!appends.empty()) {
            std::lock_guard guard(lock_);
            for (Append* append : appends)
                append->done = true;
            appended_.notify_all();
        }
        for (const int message : messages) {
            if (message == UM_ARRIVALS_COUNTED) {
                countArrived = true;
            } else if (message == UM_SEND_NEXT) {
                engine.SendStep();
            } else if (message == UM_LINE_LOST) {
                std::string text = MessageLine(ids::IDS_SERIAL_LINE_LOST, engine.lineLostError.load(), encoding_);
                if (limits.reconnect)
                    text.append(" ").append(Utf8ForTerminal(LoadResourceString(ids::IDS_SERIAL_WILL_RECONNECT), encoding_));
                WriteError(text + '\n');
                if (!limits.reconnect) {
                    lineLost = true;
                    close();
                }
            } else if (message == UM_CONNECTION_CHANGED) {
                // A client that may not reconnect ends with its first failed try or lost
                // connection; the display has said what happened.
                const ConnectionStatus status = engine.Connections().Status();
                if (status.losses != 0 && !limits.reconnect && !lineLost) {
                    WriteError("tembrel-cli: " + Utf8ForTerminal(ConnectionReasonText(status.reason), encoding_) + '\n');
                    lineLost = true;
                    close();
                }
            } else if (message == UM_LINE_RESTORED) {
                // The device it came back on: an adapter found by its identity may have a new name.
                WriteError(MessageLine(ids::IDS_SERIAL_LINE_RESTORED, 0, encoding_) + ' ' + engine.LineDevice() + '\n');
            } else if (message == UM_PORT_STOPPED) {
                const bool stoppedBySelf = !closing;
                closing = true; // nothing left to close
                output_.Finish();
                checkOutput();
                std::lock_guard guard(lock_);
                if (outputFailed)
                    return RunEnd::OutputFailed;
                if (openFailed_ || stoppedBySelf || lineLost)
                    return RunEnd::PortFailed;
                // Ended before its match came (a limit, a signal) or without one: not as expected.
                return limits.expect && (expectFailed_ || awaitingMatch_ || !expectMet_) ? RunEnd::NotExpected
                                                                                         : RunEnd::Done;
            }
        }

        if (!closing && CheckExpect(engine, limits, Clock::now()))
            close();
        if (!closing)
            SendWaitingLines(engine, limits);
        // Once the last line's step is done (and its match came), the port ends after a grace
        // for its display.
        if (stdinEnded && waitingLines_.empty() && engine.StepsTaken() >= stepsIssued_ && !awaitingMatch_) {
            stdinEnded = false;
            endAt = std::min(endAt, Clock::now() + EndOfInputGrace);
        }

        if (countArrived && !closing && countTakenIn())
            close();

        const auto after = Clock::now();
        if (timerInterval_ && after >= timerDue_) {
            engine.OnTimer();
            if (const std::uint64_t skipped = AdvanceTick(timerDue_, after, *timerInterval_); skipped != 0)
                engine.OnTicksMissed(skipped);
        }
        if (after >= statsDue) {
            WriteStats(engine.Counters().Read(),
                       limits.replyTimes ? std::optional(engine.Replies().Figures()) : std::nullopt);
            statsDue += *limits.statsEvery;
            if (statsDue <= after)
                statsDue = after + *limits.statsEvery;
        }
        if (after >= endAt)
            close();
    }
}

void WriteStats(const PortCounts& counts, const std::optional<ReplyTimeFigures>& replyTimes)
{
    const std::string line = StatsLine(counts, replyTimes);
    [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, line.data(), line.size());
}

} // namespace tembrel::cli

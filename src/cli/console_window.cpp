#include "cli/console_window.h"

#include "engine/port_engine.h"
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

int g_signalPipe[2] = {-1, -1};

void OnStopSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[1], &byte, 1);
}

void Drain(int fd)
{
    char buffer[256];
    while (::read(fd, buffer, sizeof buffer) > 0) {
    }
}

bool IsFatal(int stringId)
{
    return stringId == ids::IDS_RECEIVE_SOCKET_FAILED || stringId == ids::IDS_SEND_SOCKET_FAILED ||
           stringId == ids::IDS_SERIAL_OPEN_FAILED;
}

// Time after stdin ends in which the sends it asked for are made and shown.
constexpr std::chrono::milliseconds EndOfInputGrace{200};

} // namespace

void InstallStopSignals()
{
    if (::pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    struct sigaction action{};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
    ::signal(SIGPIPE, SIG_IGN);
}

ConsoleWindow::ConsoleWindow(int outputFd, bool raw) : output_(outputFd, raw)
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
    std::string text = "tembrel-cli: ";
    text += LoadResourceString(stringId);
    if (osError != 0) {
        text += " (";
        text += std::strerror(osError);
        text += ')';
        if ((osError == EACCES || osError == EPERM) && stringId == ids::IDS_SERIAL_OPEN_FAILED)
            text += "\n  hint: serial devices usually belong to the group 'dialout': "
                    "sudo usermod -aG dialout $USER, then log in again";
    }
    text += '\n';
    [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, text.data(), text.size());
    std::lock_guard guard(lock_);
    openFailed_ = openFailed_ || IsFatal(stringId);
}

void ConsoleWindow::SetTimer(std::chrono::milliseconds interval)
{
    timerInterval_ = interval;
    timerDue_ = std::chrono::steady_clock::now() + interval;
}

void ConsoleWindow::KillTimer() { timerInterval_.reset(); }

bool ConsoleWindow::HandleStdin(PortEngine& engine, const RunLimits& limits, std::string& pending)
{
    char buffer[4096];
    const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (n < 0)
        return errno == EINTR || errno == EAGAIN;
    if (n == 0)
        return false;
    pending.append(buffer, static_cast<std::size_t>(n));
    for (std::size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1)) {
        std::string line = pending.substr(0, end);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            engine.SendCommand();
        else
            engine.QuickSend(limits.quickSendFormat, line);
    }
    return true;
}

bool ConsoleWindow::Run(PortEngine& engine, const RunLimits& limits)
{
    using Clock = std::chrono::steady_clock;
    const auto started = Clock::now();
    // A plain time point with a "never" value: GCC 12 at -O3 takes an optional one for
    // uninitialised (-Wmaybe-uninitialized), which -Werror turns into a failed release build.
    constexpr Clock::time_point Never = Clock::time_point::max();
    Clock::time_point endAt = Never;
    if (limits.duration)
        endAt = started + *limits.duration;
    bool stdinOpen = limits.linesFromStdin;
    std::string stdinPending;
    long counted = 0;
    bool closing = false;
    bool stoppedBySelf = false;
    const auto close = [&] {
        if (!closing)
            engine.ClosePort();
        closing = true;
        endAt = Never;
    };

    for (;;) {
        const auto now = Clock::now();
        const Clock::time_point due = timerInterval_ ? std::min(endAt, timerDue_) : endAt;
        // To the nanosecond: a wait rounded up to whole milliseconds overshoots a 1 ms timer
        // by up to a whole interval, which the stall rule below then counts as a lost tick.
        timespec timeout{};
        if (due > now) {
            const auto wait = std::chrono::duration_cast<std::chrono::nanoseconds>(due - now);
            timeout.tv_sec = static_cast<time_t>(wait.count() / 1'000'000'000);
            timeout.tv_nsec = static_cast<long>(wait.count() % 1'000'000'000);
        }

        pollfd fds[3] = {{wakePipe_[0], POLLIN, 0}, {g_signalPipe[0], POLLIN, 0},
                         {stdinOpen ? STDIN_FILENO : -1, POLLIN, 0}};
        ::ppoll(fds, 3, due == Never ? nullptr : &timeout, nullptr);

        if (fds[1].revents & POLLIN) {
            Drain(g_signalPipe[0]);
            close();
        }
        if (fds[2].revents & (POLLIN | POLLHUP | POLLERR)) {
            if (!HandleStdin(engine, limits, stdinPending)) {
                stdinOpen = false;
                const auto end = Clock::now() + EndOfInputGrace;
                endAt = std::min(endAt, end);
            }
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
        if (!appends.empty()) {
            std::lock_guard guard(lock_);
            for (Append* append : appends)
                append->done = true;
            appended_.notify_all();
        }
        for (const int message : messages) {
            if (message == UM_RECORD_ARRIVED) {
                if (limits.count && ++counted >= *limits.count)
                    close();
            } else if (message == UM_SEND_NEXT) {
                engine.SendStep();
            } else if (message == UM_PORT_STOPPED) {
                stoppedBySelf = !closing;
                output_.Finish();
                return stoppedBySelf;
            }
        }

        const auto after = Clock::now();
        if (timerInterval_ && after >= timerDue_) {
            engine.OnTimer();
            // Keep the cycle's phase; after a stall, go on from now instead of catching up.
            timerDue_ += *timerInterval_;
            if (timerDue_ <= after)
                timerDue_ = after + *timerInterval_;
        }
        if (after >= endAt)
            close();
    }
}

} // namespace tembrel::cli

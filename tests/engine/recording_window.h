#pragma once
// A PortWindow for engine tests: records what the engine asks of its window. Posted
// messages wait in a list for the test, which plays the user-interface thread.

#include "engine/port_window.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tembrel::test {

class RecordingWindow : public PortWindow {
public:
    void PostMessage(int message) override
    {
        std::lock_guard guard(lock_);
        posted_.push_back(message);
    }
    void AppendText(std::string_view text) override
    {
        std::lock_guard guard(lock_);
        text_ += text;
    }
    void AppendSeparated(std::string_view text) override
    {
        std::lock_guard guard(lock_);
        separated_ += text;
    }
    void ShowMessage(int stringId, int osError) override
    {
        std::unique_lock guard(lock_);
        shown_.push_back(stringId);
        lastOsError_ = osError;
        released_.wait(guard, [&] { return !held_; });
    }
    // While held, ShowMessage keeps its worker waiting, as an unanswered message box does.
    void HoldMessages()
    {
        std::lock_guard guard(lock_);
        held_ = true;
    }
    void ReleaseMessages()
    {
        std::lock_guard guard(lock_);
        held_ = false;
        released_.notify_all();
    }
    void SetTimer(std::chrono::milliseconds interval) override { timer_ = interval; }
    void KillTimer() override { timer_.reset(); }

    std::string Text() const
    {
        std::lock_guard guard(lock_);
        return text_;
    }
    std::string Separated() const
    {
        std::lock_guard guard(lock_);
        return separated_;
    }
    std::vector<int> Shown() const
    {
        std::lock_guard guard(lock_);
        return shown_;
    }
    int LastOsError() const
    {
        std::lock_guard guard(lock_);
        return lastOsError_;
    }
    long CountPosted(int message) const
    {
        std::lock_guard guard(lock_);
        return std::count(posted_.begin(), posted_.end(), message);
    }
    // Takes the posted messages out, oldest first.
    std::deque<int> TakePosted()
    {
        std::lock_guard guard(lock_);
        return std::exchange(posted_, {});
    }
    const std::optional<std::chrono::milliseconds>& Timer() const { return timer_; }

private:
    mutable std::mutex lock_;
    std::condition_variable released_;
    bool held_ = false;
    std::deque<int> posted_;
    std::string text_;
    std::string separated_;
    std::vector<int> shown_;
    int lastOsError_ = 0;
    std::optional<std::chrono::milliseconds> timer_; // user-interface thread only
};

} // namespace tembrel::test

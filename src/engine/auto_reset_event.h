#pragma once
// An auto-reset event: Set() wakes one Wait(); signals while nobody waits merge into one.

#include <condition_variable>
#include <mutex>

namespace tembrel {

class AutoResetEvent {
public:
    void Set()
    {
        {
            std::lock_guard guard(lock_);
            signalled_ = true;
        }
        changed_.notify_one();
    }

    void Wait()
    {
        std::unique_lock guard(lock_);
        changed_.wait(guard, [this] { return signalled_; });
        signalled_ = false;
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    bool signalled_ = false;
};

} // namespace tembrel

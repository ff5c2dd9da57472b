/*
 * Destroys handed-over capture writers on one background thread, which the first Close starts; the
 * destructor sets ending_ and joins that thread once the queue is empty.
 */
#include "engine/capture_closer.h"

#include "engine/capture_writer.h"

namespace tembrel {

CaptureCloser::~CaptureCloser()
{
    {
        std::lock_guard guard(lock_);
        ending_ = true;
    }
    wake_.notify_one();
    if (thread_.joinable())
        thread_.join();
}

void CaptureCloser::Close(std::unique_ptr<CaptureWriter> writer)
{
    {
        std::lock_guard guard(lock_);
        waiting_.push_back(std::move(writer));
        if (!thread_.joinable())
            thread_ = std::thread(&CaptureCloser::Run, this);
    }
    wake_.notify_one();
}

void CaptureCloser::Run()
{
    std::unique_lock guard(lock_);
    for (;;) {
        wake_.wait(guard, [this] { return ending_ || !waiting_.empty(); });
        // Ending takes effect only once waiting_ is empty, so writers queued before destruction
        // are still closed.
        if (waiting_.empty())
            return; // ending, and nothing left to close
        auto closing = std::move(waiting_);
        waiting_.clear();
        // The lock is released while writers are destroyed, so Close is not held up by the disk.
        guard.unlock();
        closing.clear(); // each writes its rest and closes its file
        guard.lock();
    }
}

} // namespace tembrel

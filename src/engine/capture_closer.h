#pragma once
// Ends recordings away from the thread that lets go of them. Destroying a CaptureWriter
// writes what its ring still holds, closes the file and joins the writer's thread: it may
// wait for the disk, which neither the user-interface thread nor a port's worker may do.
// Handed here, a writer is destroyed on the closer's own thread, started when first needed.
//
// Threads: any thread may hand over a writer; the owner destroys the closer, which ends
// every recording handed over (their files complete) before it returns.

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace tembrel {

class CaptureWriter;

class CaptureCloser {
public:
    CaptureCloser() = default;
    ~CaptureCloser();
    CaptureCloser(const CaptureCloser&) = delete;
    CaptureCloser& operator=(const CaptureCloser&) = delete;

    // Takes `writer` and destroys it on the closer's thread; never waits for the disk.
    void Close(std::unique_ptr<CaptureWriter> writer);

private:
    void Run();

    std::mutex lock_;
    std::condition_variable wake_;
    std::vector<std::unique_ptr<CaptureWriter>> waiting_;
    bool ending_ = false;
    std::thread thread_;
};

} // namespace tembrel

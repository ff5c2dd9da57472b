#pragma once
// A wake-up that a thread can wait on with poll together with a device: Set() from any
// thread makes Fd() readable until Clear(). Signals merge until cleared. Without a descriptor
// left in the process, Fd() is -1, which poll ignores: waiters must wait in bounded slices.

namespace tembrel {

class WakeDescriptor {
public:
    WakeDescriptor();
    ~WakeDescriptor();
    WakeDescriptor(const WakeDescriptor&) = delete;
    WakeDescriptor& operator=(const WakeDescriptor&) = delete;

    void Set();   // any thread
    void Clear(); // the waiting thread, before it looks at what the wake-up is about
    int Fd() const { return fd_; }

private:
    int fd_;
};

} // namespace tembrel

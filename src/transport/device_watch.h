#pragma once
// Notice of serial devices coming and going: inotify on the device folder and its by-id
// folder (watched as soon as it appears). Used by one thread, which polls Fd() and calls
// TakeChanges() when it is readable.

#include "transport/serial_device_list.h"

namespace tembrel {

class DeviceWatch {
public:
    explicit DeviceWatch(const DeviceTree& tree);
    ~DeviceWatch();
    DeviceWatch(const DeviceWatch&) = delete;
    DeviceWatch& operator=(const DeviceWatch&) = delete;

    // Readable when something changed; -1 when the system refused a watch.
    int Fd() const { return fd_; }
    // Reads what is waiting without blocking; true when a node or link came, went or
    // changed its rights since the last call.
    bool TakeChanges();

private:
    void WatchFolders();

    DeviceTree tree_;
    int fd_ = -1;
};

} // namespace tembrel

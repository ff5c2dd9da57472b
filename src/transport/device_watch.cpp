#include "transport/device_watch.h"

#include <array>
#include <cstdint>
#include <sys/inotify.h>
#include <unistd.h>

namespace tembrel {
namespace {

// A node or link made, removed, renamed, or given other rights (udev sets the group after
// it made the node).
constexpr std::uint32_t Changes = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB;

} // namespace

DeviceWatch::DeviceWatch(const DeviceTree& tree) : tree_(tree)
{
    fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    WatchFolders();
}

DeviceWatch::~DeviceWatch()
{
    if (fd_ >= 0)
        ::close(fd_);
}

void DeviceWatch::WatchFolders()
{
    if (fd_ < 0)
        return;
    // The by-id folder comes and goes with the first and last adapter: watch each level, and
    // add what has appeared after every change (a folder watched already keeps its watch).
    for (const std::string& folder : {tree_.dev, tree_.dev + "/serial", tree_.dev + "/serial/by-id"})
        ::inotify_add_watch(fd_, folder.c_str(), Changes | IN_ONLYDIR);
}

bool DeviceWatch::TakeChanges()
{
    if (fd_ < 0)
        return false;
    bool changed = false;
    alignas(inotify_event) std::array<char, 4096> buffer{};
    while (::read(fd_, buffer.data(), buffer.size()) > 0)
        changed = true;
    if (changed)
        WatchFolders();
    return changed;
}

} // namespace tembrel

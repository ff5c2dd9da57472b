#include "transport/serial_device_list.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <linux/serial.h>
#include <set>
#include <sys/ioctl.h>
#include <unistd.h>

namespace tembrel {
namespace {

namespace fs = std::filesystem;

constexpr const char* ByIdFolder = "serial/by-id";
constexpr const char* BuiltInPrefix = "ttyS";

// ttyS2 before ttyS10: runs of digits compare by their value.
bool NaturalLess(const std::string& a, const std::string& b)
{
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (std::isdigit(static_cast<unsigned char>(a[i])) && std::isdigit(static_cast<unsigned char>(b[j]))) {
            const std::size_t ai = a.find_first_not_of("0123456789", i);
            const std::size_t bj = b.find_first_not_of("0123456789", j);
            std::string x = a.substr(i, ai == std::string::npos ? std::string::npos : ai - i);
            std::string y = b.substr(j, bj == std::string::npos ? std::string::npos : bj - j);
            x.erase(0, std::min(x.find_first_not_of('0'), x.size()));
            y.erase(0, std::min(y.find_first_not_of('0'), y.size()));
            if (x.size() != y.size())
                return x.size() < y.size();
            if (x != y)
                return x < y;
            i = ai == std::string::npos ? a.size() : ai;
            j = bj == std::string::npos ? b.size() : bj;
            continue;
        }
        if (a[i] != b[j])
            return a[i] < b[j];
        ++i;
        ++j;
    }
    return a.size() - i < b.size() - j;
}

std::vector<std::string> SortedNames(const fs::path& folder)
{
    std::vector<std::string> names;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        names.push_back(it->path().filename().string());
    std::sort(names.begin(), names.end(), NaturalLess);
    return names;
}

std::string FirstLine(const fs::path& file)
{
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back())))
        line.pop_back();
    return line;
}

bool Exists(const fs::path& path)
{
    std::error_code error;
    return fs::exists(path, error);
}

// Where a link leads, resolved inside the tree it lies in; empty for what is no link.
fs::path LinkTarget(const fs::path& link)
{
    std::error_code error;
    const fs::path target = fs::read_symlink(link, error);
    if (error)
        return {};
    return target.is_absolute() ? target : (link.parent_path() / target).lexically_normal();
}

// The USB device above a tty's device in sysfs (the folder with idVendor), or empty.
fs::path UsbDeviceOf(const DeviceTree& tree, const std::string& ttyName)
{
    std::error_code error;
    const fs::path sysRoot = fs::canonical(tree.sys, error);
    if (error)
        return {};
    fs::path dir = fs::canonical(fs::path(tree.sys) / "class/tty" / ttyName / "device", error);
    if (error)
        return {};
    for (; dir != sysRoot && dir.has_relative_path(); dir = dir.parent_path())
        if (Exists(dir / "idVendor"))
            return dir;
    return {};
}

// "FTDI FT232R USB UART (A50285BI)" from the USB device's strings; empty when it has none.
std::string UsbDescription(const DeviceTree& tree, const std::string& ttyName)
{
    const fs::path usb = UsbDeviceOf(tree, ttyName);
    if (usb.empty())
        return {};
    const std::string maker = FirstLine(usb / "manufacturer");
    const std::string product = FirstLine(usb / "product");
    const std::string serial = FirstLine(usb / "serial");
    std::string text = maker;
    if (!product.empty() && product.rfind(maker, 0) != 0)
        text += (text.empty() ? "" : " ") + product;
    else if (!product.empty())
        text = product; // the product already names its maker
    if (!serial.empty())
        text += (text.empty() ? "(" : " (") + serial + ")";
    return text;
}

// A built-in line is worth offering only with a UART behind it; most ttyS nodes have none.
// sysfs tells the type without opening the line (opening raises DTR on a real one); where
// it does not, the driver is asked.
bool HasUart(const DeviceTree& tree, const std::string& name)
{
    const fs::path typeFile = fs::path(tree.sys) / "class/tty" / name / "type";
    if (Exists(typeFile)) {
        const std::string type = FirstLine(typeFile);
        return !type.empty() && type != std::to_string(PORT_UNKNOWN);
    }
    const std::string node = (fs::path(tree.dev) / name).string();
    const int fd = ::open(node.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    serial_struct info{};
    const bool known = ::ioctl(fd, TIOCGSERIAL, &info) == 0 && info.type != PORT_UNKNOWN;
    ::close(fd);
    return known;
}

bool Permitted(const std::string& path)
{
    return ::access(path.c_str(), R_OK | W_OK) == 0 || errno != EACCES;
}

// The same device file, whatever the links on the way.
std::string CanonicalOf(const fs::path& path)
{
    std::error_code error;
    const fs::path canonical = fs::canonical(path, error);
    return error ? std::string() : canonical.string();
}

} // namespace

std::vector<SerialDevice> ListSerialDevices(const DeviceTree& tree)
{
    std::vector<SerialDevice> devices;
    std::set<std::string> linked; // the devices that have a by-id link
    const fs::path byId = fs::path(tree.dev) / ByIdFolder;
    for (const std::string& name : SortedNames(byId)) {
        const fs::path link = byId / name;
        const fs::path node = LinkTarget(link);
        if (node.empty() || !Exists(link))
            continue; // not a link, or left behind by a device that is gone
        std::string description = UsbDescription(tree, node.filename().string());
        devices.push_back({link.string(), node.string(), description.empty() ? name : description,
                           Permitted(link.string())});
        linked.insert(CanonicalOf(link));
    }
    for (const std::string& name : SortedNames(fs::path(tree.sys) / "class/tty")) {
        const fs::path node = fs::path(tree.dev) / name;
        if (!Exists(node))
            continue;
        if (name.rfind(BuiltInPrefix, 0) == 0 ? !HasUart(tree, name)
                                              : !Exists(fs::path(tree.sys) / "class/tty" / name / "device"))
            continue; // a dead built-in line, or a virtual terminal
        const bool hasLink = linked.count(CanonicalOf(node)) != 0;
        devices.push_back({node.string(), node.string(), hasLink ? std::string() : UsbDescription(tree, name),
                           Permitted(node.string())});
    }
    return devices;
}

std::string SerialDeviceLabel(const SerialDevice& device)
{
    if (device.description.empty())
        return device.path;
    return device.description + " \u2014 " + device.node;
}

} // namespace tembrel

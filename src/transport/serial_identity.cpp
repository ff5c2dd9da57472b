/*
 * Maps serial nodes to by-id link names and back. SerialIdentity returns a by-id path's own file
 * name, or else scans the by-id folder for a link that resolves to the same file.
 * FindSerialIdentity reads one named link back to its node.
 */
#include "transport/serial_identity.h"

#include <filesystem>

namespace tembrel {
namespace {

namespace fs = std::filesystem;

fs::path ByIdFolder(const DeviceTree& tree) { return fs::path(tree.dev) / "serial/by-id"; }

bool SameDevice(const fs::path& a, const fs::path& b)
{
    std::error_code error;
    // equivalent resolves both paths; an error, such as a dangling link, counts as a different
    // device.
    return fs::equivalent(a, b, error) && !error;
}

} // namespace

bool IsByIdPath(const DeviceTree& tree, const std::string& path)
{
    return fs::path(path).lexically_normal().parent_path() == ByIdFolder(tree).lexically_normal();
}

std::string SerialIdentity(const DeviceTree& tree, const std::string& path)
{
    if (IsByIdPath(tree, path))
        return fs::path(path).filename().string();
    std::error_code error;
    for (fs::directory_iterator it(ByIdFolder(tree), error), end; !error && it != end; it.increment(error))
        if (SameDevice(it->path(), path))
            return it->path().filename().string();
    return {};
}

std::string FindSerialIdentity(const DeviceTree& tree, const std::string& identity)
{
    // A slash would let the name reach outside the by-id folder, so it is refused.
    if (identity.empty() || identity.find('/') != std::string::npos)
        return {};
    std::error_code error;
    const fs::path link = ByIdFolder(tree) / identity;
    const fs::path target = fs::read_symlink(link, error);
    // A link whose target is gone counts as absent.
    if (error || !fs::exists(link, error))
        return {};
    return target.is_absolute() ? target.string() : (link.parent_path() / target).lexically_normal().string();
}

} // namespace tembrel

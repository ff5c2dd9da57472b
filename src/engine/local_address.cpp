/*
 * Finds this machine's IPv4 address and converts addresses between dotted text and host-order
 * numbers. FindLocalIpText resolves the host name first and walks the interface list only when
 * that gives no non-loopback IPv4 address. Both searches return their first match and share the
 * loopback test and the dotted formatting. For valid addresses the parse and format helpers undo
 * each other.
 */
#include "engine/local_address.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <unistd.h>

#include <climits>
#include <memory>

namespace tembrel {
namespace {

bool IsLoopback(const in_addr& address) { return (ntohl(address.s_addr) >> 24) == 127; }

std::string Dotted(const in_addr& address)
{
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &address, text, sizeof text);
    return text;
}

std::string FromHostName()
{
    char name[HOST_NAME_MAX + 1] = {};
    // Passing one byte less than the buffer keeps the zeroed last byte as a terminator, even when
    // a long name is cut short.
    if (gethostname(name, sizeof name - 1) != 0)
        return {};
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo* found = nullptr;
    if (getaddrinfo(name, nullptr, &hints, &found) != 0)
        return {};
    std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> owner(found, freeaddrinfo);
    for (const addrinfo* a = found; a != nullptr; a = a->ai_next) {
        const auto& address = reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr;
        if (!IsLoopback(address))
            return Dotted(address);
    }
    return {};
}

std::string FromInterfaces()
{
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return {};
    std::unique_ptr<ifaddrs, decltype(&freeifaddrs)> owner(list, freeifaddrs);
    for (const ifaddrs* i = list; i != nullptr; i = i->ifa_next) {
        // Entries with no address, with another family or on an interface that is down are
        // skipped.
        if (i->ifa_addr == nullptr || i->ifa_addr->sa_family != AF_INET || !(i->ifa_flags & IFF_UP))
            continue;
        const auto& address = reinterpret_cast<const sockaddr_in*>(i->ifa_addr)->sin_addr;
        if (!IsLoopback(address))
            return Dotted(address);
    }
    return {};
}

} // namespace

std::string FindLocalIpText()
{
    std::string text = FromHostName();
    return text.empty() ? FromInterfaces() : text;
}

std::uint32_t ParseHostOrderAddress(const std::string& text)
{
    in_addr address{};
    if (inet_pton(AF_INET, text.c_str(), &address) != 1)
        return 0xFFFFFFFFu;
    return ntohl(address.s_addr);
}

std::string FormatHostOrderAddress(std::uint32_t address)
{
    in_addr network{htonl(address)};
    return Dotted(network);
}

} // namespace tembrel

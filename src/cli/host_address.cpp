/*
 * Turns command-line text into an IPv4 address in host order, or a reason why it cannot: text of
 * only digits and dots goes to inet_pton alone, and any other text goes to getaddrinfo, limited to
 * IPv4.
 */
#include "cli/host_address.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

namespace tembrel::cli {

std::variant<std::uint32_t, ResolveError> ResolveIpv4(const std::string& text)
{
    if (text.empty())
        return ResolveError{"no address given"};
    // Digits and dots are meant as an address: the resolver would read "239.1.2" as
    // 239.1.0.2, which is rarely what was meant.
    if (text.find_first_not_of("0123456789.") == std::string::npos) {
        in_addr address{};
        // inet_pton takes only four full decimal parts, so "239.1.2" gets 0 here and is refused.
        if (::inet_pton(AF_INET, text.c_str(), &address) != 1)
            return ResolveError{"not an IPv4 address"};
        return ntohl(address.s_addr);
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    const int status = ::getaddrinfo(text.c_str(), nullptr, &hints, &found);
    if (status != 0)
        return ResolveError{std::string("no IPv4 address for this host name (") + ::gai_strerror(status) + ")"};
    // The first result is taken, and its address is read before freeaddrinfo releases the list.
    const auto* address = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
    const std::uint32_t hostOrder = ntohl(address->sin_addr.s_addr);
    ::freeaddrinfo(found);
    return hostOrder;
}

} // namespace tembrel::cli

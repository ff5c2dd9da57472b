#pragma once
// An IPv4 address given on the command line: dotted decimal, or a host name resolved once.

#include <cstdint>
#include <string>
#include <variant>

namespace tembrel::cli {

struct ResolveError {
    std::string reason;
};

// Dotted text must be four decimal parts (no shorthand like "10.1"); other text is a host
// name, resolved to its first IPv4 address. Host order.
std::variant<std::uint32_t, ResolveError> ResolveIpv4(const std::string& text);

} // namespace tembrel::cli

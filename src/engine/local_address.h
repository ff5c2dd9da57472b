#pragma once
// This machine's IPv4 address, as the main window shows it and as ports join groups on.

#include <cstdint>
#include <string>

namespace tembrel {

// The first non-loopback IPv4 address the host name resolves to, else the first non-loopback
// IPv4 address of an interface that is up, else empty. Dotted decimal.
std::string FindLocalIpText();

// Dotted text to a host-order address; empty or unparsable text gives 255.255.255.255.
std::uint32_t ParseHostOrderAddress(const std::string& text);

// Host-order address to dotted text.
std::string FormatHostOrderAddress(std::uint32_t address);

} // namespace tembrel

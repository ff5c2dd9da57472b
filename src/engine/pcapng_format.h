#pragma once
// The blocks of a pcapng file as Wireshark and tshark read them: a section header and one
// interface at the start, then one enhanced packet block per message, µs time stamps and the
// direction in the packet's flags. Datagrams are written as raw IPv4 packets whose IPv4 and
// UDP headers are built from the real addresses and ports; serial messages as they are.

#include "engine/capture_entry.h"

#include <cstdint>
#include <string>

namespace tembrel {

inline constexpr std::uint16_t LinkTypeIpv4 = 228;  // raw IPv4
inline constexpr std::uint16_t LinkTypeUser0 = 147; // raw bytes (serial lines)

// The section header block and the interface description block of `linkType`.
std::string PcapngFileHeader(std::uint16_t linkType);

// Appends the enhanced packet block of `entry` to `out`. For LinkTypeIpv4 `ipIdentification`
// numbers the synthesized packets and is advanced.
void AppendPcapngPacket(std::string& out, const CaptureEntry& entry, std::uint16_t linkType,
                        std::uint16_t& ipIdentification);

// The IPv4 header checksum of `header` (its checksum field taken as 0).
std::uint16_t Ipv4HeaderChecksum(const std::uint8_t* header, std::size_t length);

} // namespace tembrel

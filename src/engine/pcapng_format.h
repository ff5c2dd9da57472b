#pragma once
// The blocks of a pcapng file as Wireshark writes them: a section header naming this program
// and one interface naming the port at the start, then one enhanced packet block per message
// (µs time stamps, the direction in the packet's flags), and the interface's statistics at
// the end. Datagrams are written as raw IPv4 packets whose IPv4 and UDP headers are built from
// the real addresses and ports; serial messages as they are.

#include "engine/capture_entry.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace tembrel {

inline constexpr std::uint16_t LinkTypeIpv4 = 228;  // raw IPv4
inline constexpr std::uint16_t LinkTypeUser0 = 147; // raw bytes (serial lines)

// The one interface of a file: its link type and its name ("udp:0.0.0.0:5000").
struct PcapngInterface {
    std::uint16_t linkType = LinkTypeIpv4;
    std::string name;
};

// What the interface statistics block at the end of a file says.
struct PcapngStatistics {
    std::int64_t micros = 0;            // when the recording ended, µs since the epoch
    std::uint64_t received = 0;         // isb_ifrecv: messages the port received or sent meanwhile
    std::uint64_t kernelDropped = 0;    // isb_ifdrop: lost before the port could take them
    std::uint64_t recordingDropped = 0; // isb_osdrop: taken, but not in the file
};

// The section header block (its application "tembrel <version>") and the description block
// of `interface`.
std::string PcapngFileHeader(const PcapngInterface& interface);

// Appends the enhanced packet block of `entry` to `out`. For LinkTypeIpv4 `ipIdentification`
// numbers the synthesized packets and is advanced.
void AppendPcapngPacket(std::string& out, const CaptureEntry& entry, std::uint16_t linkType,
                        std::uint16_t& ipIdentification);

// The interface statistics block of the file's interface.
std::string PcapngStatisticsBlock(const PcapngStatistics& statistics);

inline constexpr std::size_t Ipv4HeaderLength = 20;
inline constexpr std::uint8_t ProtocolTcp = 6;
inline constexpr std::uint8_t ProtocolUdp = 17;
using Ipv4HeaderBytes = std::array<std::uint8_t, Ipv4HeaderLength>;

// The IPv4 header of a packet from `source` to `destination` (their addresses; ports are the
// next layer's) whose `protocol` part is `payloadLength` bytes long, checksum filled in.
Ipv4HeaderBytes Ipv4Header(const sockaddr_in& source, const sockaddr_in& destination, std::uint8_t protocol,
                           std::size_t payloadLength, std::uint16_t identification);

// Appends one enhanced packet block to `out`: `headers` then `payload`, whose message was
// `originalLength` bytes long (payload may hold less), with the direction in its flags.
void AppendEnhancedPacket(std::string& out, std::int64_t micros, CaptureDirection direction,
                          std::span<const std::uint8_t> headers, std::span<const std::uint8_t> payload,
                          std::uint32_t originalLength);

// The internet checksum (IPv4, TCP): big-endian 16-bit words of `bytes` added to `sum` in
// one's complement (an odd last byte padded), and the sum folded and complemented at the end.
std::uint32_t AddChecksumWords(std::uint32_t sum, std::span<const std::uint8_t> bytes);
std::uint16_t FinishChecksum(std::uint32_t sum);

// The IPv4 header checksum of `header` (its checksum field taken as 0).
std::uint16_t Ipv4HeaderChecksum(const std::uint8_t* header, std::size_t length);

} // namespace tembrel

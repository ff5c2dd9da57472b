/*
 * Serializes pcapng blocks into strings, every field in host byte order, which the byte-order
 * magic in the section header announces to readers. Each block follows one pattern: OpenBlock
 * writes the type and a zero length and returns the block's offset, the body and its options are
 * appended (each option padded to 32 bits, the list ended by PutEndOfOptions), and CloseBlock
 * fills in the length and repeats it at the end. AppendPcapngPacket puts synthesized IPv4 and UDP
 * headers in front of each payload for the raw IPv4 link type, and stores the payload alone for
 * any other.
 */
#include "engine/pcapng_format.h"

#include <arpa/inet.h>
#include <array>
#include <cstring>
#include <string_view>

namespace tembrel {
namespace {

constexpr std::uint32_t SectionHeaderBlock = 0x0A0D0D0A;
constexpr std::uint32_t InterfaceDescriptionBlock = 1;
constexpr std::uint32_t InterfaceStatisticsBlock = 5;
constexpr std::uint32_t EnhancedPacketBlock = 6;
constexpr std::uint32_t ByteOrderMagic = 0x1A2B3C4D;
constexpr std::uint16_t OptionEnd = 0;
constexpr std::uint16_t OptionShbUserApplication = 4;
constexpr std::uint16_t OptionIfName = 2;
constexpr std::uint16_t OptionIfTimeResolution = 9;
constexpr std::uint8_t MicrosecondResolution = 6; // 10^-6 s
constexpr std::uint16_t OptionEpbFlags = 2;
constexpr std::uint16_t OptionIsbIfReceived = 4;
constexpr std::uint16_t OptionIsbIfDropped = 5;
constexpr std::uint16_t OptionIsbOsDropped = 7;
constexpr std::string_view Application = "tembrel " TEMBREL_VERSION;
constexpr std::uint32_t SnapLength = 65535;
constexpr std::size_t UdpHeaderLength = 8;
constexpr std::uint8_t DefaultTtl = 64;

// Copies the value's bytes exactly as they lie in memory, so a uint16_t 1 becomes 01 00 on a
// little-endian host; readers learn the order from ByteOrderMagic, written the same way.
template <class T>
void Put(std::string& out, T value)
{
    char bytes[sizeof value];
    std::memcpy(bytes, &value, sizeof value);
    out.append(bytes, sizeof value);
}

void PadTo32Bits(std::string& out)
{
    // Appends 0 to 3 zero bytes: a size of 13 gives (4 - 1) % 4 = 3 and pads to 16, a size of 16
    // gives (4 - 0) % 4 = 0. It measures from the start of `out`, so it aligns within a block only
    // while each block starts at a multiple of 4 in `out`.
    out.append((4 - out.size() % 4) % 4, '\0');
}

void PutOption(std::string& out, std::uint16_t code, const void* value, std::size_t length)
{
    Put(out, code);
    Put(out, static_cast<std::uint16_t>(length));
    out.append(static_cast<const char*>(value), length);
    PadTo32Bits(out);
}

// Because an empty text is skipped, an interface without a name simply has no name option in its
// description block.
void PutTextOption(std::string& out, std::uint16_t code, std::string_view text)
{
    if (!text.empty()) // an empty text is no option
        PutOption(out, code, text.data(), text.size());
}

template <class T>
void PutNumberOption(std::string& out, std::uint16_t code, T value)
{
    // The value is written in host order with its own size as the length: a uint8_t gives 1 byte
    // plus 3 bytes of padding, a uint64_t gives 8 bytes and no padding.
    PutOption(out, code, &value, sizeof value);
}

void PutEndOfOptions(std::string& out)
{
    // The end-of-options marker is code 0 with length 0: 4 bytes and no value.
    Put(out, OptionEnd);
    Put(out, std::uint16_t{0});
}

void PutTimeStamp(std::string& out, std::int64_t micros)
{
    // The µs count is written high 32 bits first, then low 32 bits, each in host order:
    // 1,000,000,000,000 µs (0xE8D4A51000) gives 0xE8 and then 0xD4A51000.
    const auto stamp = static_cast<std::uint64_t>(micros);
    Put(out, static_cast<std::uint32_t>(stamp >> 32));
    Put(out, static_cast<std::uint32_t>(stamp));
}

// Writes the block's total length at `start` and at the end.
void CloseBlock(std::string& out, std::size_t start)
{
    // The total runs from the type field through the trailing copy of the length, so 4 is added
    // for that copy before it is appended: a body ending 24 bytes after `start` gives 28. The
    // first copy goes to start + 4, where OpenBlock left its placeholder.
    const auto total = static_cast<std::uint32_t>(out.size() - start + sizeof(std::uint32_t));
    std::memcpy(&out[start + sizeof(std::uint32_t)], &total, sizeof total);
    Put(out, total);
}

std::size_t OpenBlock(std::string& out, std::uint32_t type)
{
    // The returned offset is what CloseBlock needs to find this block's length field; each
    // OpenBlock must be matched by one CloseBlock on the same string.
    const std::size_t start = out.size();
    Put(out, type);
    Put(out, std::uint32_t{0}); // total length, filled in by CloseBlock
    return start;
}

std::array<std::uint8_t, UdpHeaderLength> UdpHeader(const CaptureEntry& entry)
{
    std::array<std::uint8_t, UdpHeaderLength> h{};
    // The UDP length covers the 8-byte header and the whole original message, even when less was
    // kept: a 100-byte message gives 108.
    const std::uint16_t udpLength = htons(static_cast<std::uint16_t>(UdpHeaderLength + entry.originalLength));
    // The ports are copied as sin_port stores them, already in network order; only the computed
    // length needs htons.
    std::memcpy(&h[0], &entry.message.sender.sin_port, 2);
    std::memcpy(&h[2], &entry.destination.sin_port, 2);
    std::memcpy(&h[4], &udpLength, 2); // checksum 0: none, as IPv4 allows
    return h;
}

} // namespace

// Each pair of bytes is read big-endian whatever the host order, so 0x45 0x00 adds 0x4500. An odd
// last byte becomes the high half of a word. Carries pile up above 16 bits and are folded only in
// FinishChecksum, so partial sums over several spans can be chained by passing each result back
// in.
std::uint32_t AddChecksumWords(std::uint32_t sum, std::span<const std::uint8_t> bytes)
{
    std::size_t i = 0;
    for (; i + 1 < bytes.size(); i += 2)
        sum += static_cast<std::uint32_t>(bytes[i] << 8 | bytes[i + 1]);
    if (i < bytes.size())
        sum += static_cast<std::uint32_t>(bytes[i] << 8);
    return sum;
}

std::uint16_t FinishChecksum(std::uint32_t sum)
{
    // The loop repeats because one fold can carry again: 0x1FFFF becomes 0xFFFF + 1 = 0x10000,
    // then 0 + 1 = 1, whose complement is 0xFFFE.
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<std::uint16_t>(~sum);
}

std::uint16_t Ipv4HeaderChecksum(const std::uint8_t* header, std::size_t length)
{
    // Bytes 10 and 11 are skipped rather than zeroed, so the result does not depend on what the
    // checksum field holds. `length` must be at least 12.
    constexpr std::size_t ChecksumOffset = 10;
    const std::span<const std::uint8_t> bytes(header, length);
    return FinishChecksum(AddChecksumWords(AddChecksumWords(0, bytes.first(ChecksumOffset)),
                                           bytes.subspan(ChecksumOffset + 2)));
}

std::string PcapngFileHeader(const PcapngInterface& interface)
{
    std::string out;
    // The section header is written first and the interface description right after it; packet
    // blocks refer to that interface by index 0.
    std::size_t start = OpenBlock(out, SectionHeaderBlock);
    Put(out, ByteOrderMagic);
    Put(out, std::uint16_t{1}); // version 1.0
    Put(out, std::uint16_t{0});
    Put(out, std::int64_t{-1}); // section length not known
    PutTextOption(out, OptionShbUserApplication, Application);
    PutEndOfOptions(out);
    CloseBlock(out, start);

    start = OpenBlock(out, InterfaceDescriptionBlock);
    // The link type, 16 reserved bits, then the snap length: the description block's fixed fields
    // in order.
    Put(out, interface.linkType);
    Put(out, std::uint16_t{0});
    Put(out, SnapLength);
    PutTextOption(out, OptionIfName, interface.name);
    // A resolution byte of 6 marks the time stamps as microseconds, which is what PutTimeStamp
    // writes.
    PutNumberOption(out, OptionIfTimeResolution, MicrosecondResolution);
    PutEndOfOptions(out);
    CloseBlock(out, start);
    return out;
}

std::string PcapngStatisticsBlock(const PcapngStatistics& statistics)
{
    std::string out;
    const std::size_t start = OpenBlock(out, InterfaceStatisticsBlock);
    Put(out, std::uint32_t{0}); // the one interface
    PutTimeStamp(out, statistics.micros);
    // Each counter is a 64-bit option value, 8 bytes that need no padding.
    PutNumberOption(out, OptionIsbIfReceived, statistics.received);
    PutNumberOption(out, OptionIsbIfDropped, statistics.kernelDropped);
    PutNumberOption(out, OptionIsbOsDropped, statistics.recordingDropped);
    PutEndOfOptions(out);
    CloseBlock(out, start);
    return out;
}

Ipv4HeaderBytes Ipv4Header(const sockaddr_in& source, const sockaddr_in& destination, std::uint8_t protocol,
                           std::size_t payloadLength, std::uint16_t identification)
{
    // Zero-initialized, so flags, fragment offset and the checksum field start at 0.
    Ipv4HeaderBytes h{};
    const auto put16 = [&](std::size_t at, std::uint16_t hostOrder) {
        const std::uint16_t v = htons(hostOrder);
        std::memcpy(&h[at], &v, sizeof v);
    };
    h[0] = 0x45; // version 4, 5 words
    // The total length is header plus payload: 20 + 8 + 100 = 128 for a UDP datagram carrying a
    // 100-byte message.
    put16(2, static_cast<std::uint16_t>(Ipv4HeaderLength + payloadLength));
    put16(4, identification);
    h[8] = DefaultTtl;
    h[9] = protocol;
    // The addresses are copied as sin_addr stores them, already in network order.
    std::memcpy(&h[12], &source.sin_addr, 4);
    std::memcpy(&h[16], &destination.sin_addr, 4);
    // The checksum is computed last, once every other field is in place.
    put16(10, Ipv4HeaderChecksum(h.data(), Ipv4HeaderLength));
    return h;
}

void AppendEnhancedPacket(std::string& out, std::int64_t micros, CaptureDirection direction,
                          std::span<const std::uint8_t> headers, std::span<const std::uint8_t> payload,
                          std::uint32_t originalLength)
{
    const std::size_t start = OpenBlock(out, EnhancedPacketBlock);
    Put(out, std::uint32_t{0}); // the one interface
    PutTimeStamp(out, micros);
    // The captured length is what the block holds and the original length is what the message had,
    // both counting the headers: 28 header bytes and a 100-byte message of which 60 were kept give
    // 88 and 128.
    Put(out, static_cast<std::uint32_t>(headers.size() + payload.size()));
    Put(out, static_cast<std::uint32_t>(headers.size() + originalLength));
    out.append(reinterpret_cast<const char*>(headers.data()), headers.size());
    out.append(reinterpret_cast<const char*>(payload.data()), payload.size());
    // The packet data is padded to 32 bits before the options begin.
    PadTo32Bits(out);
    // bits 0-1: 1 inbound, 2 outbound
    PutNumberOption(out, OptionEpbFlags, static_cast<std::uint32_t>(direction));
    PutEndOfOptions(out);
    CloseBlock(out, start);
}

void AppendPcapngPacket(std::string& out, const CaptureEntry& entry, std::uint16_t linkType,
                        std::uint16_t& ipIdentification)
{
    // Any link type other than raw IPv4 stores only the payload, with no headers.
    if (linkType != LinkTypeIpv4) {
        AppendEnhancedPacket(out, entry.message.arrivalMicros, entry.direction, {}, entry.Payload(),
                             entry.originalLength);
        return;
    }
    std::array<std::uint8_t, Ipv4HeaderLength + UdpHeaderLength> headers;
    // The IP payload is the UDP header plus the original length, which matches the UDP length
    // field. The identification is taken and then advanced, wrapping after 65535.
    const auto ip = Ipv4Header(entry.message.sender, entry.destination, ProtocolUdp, UdpHeaderLength + entry.originalLength,
                               ipIdentification++);
    const auto udp = UdpHeader(entry);
    std::memcpy(headers.data(), ip.data(), ip.size());
    std::memcpy(headers.data() + ip.size(), udp.data(), udp.size());
    AppendEnhancedPacket(out, entry.message.arrivalMicros, entry.direction, headers, entry.Payload(),
                         entry.originalLength);
}

} // namespace tembrel

/*
 * Turns recorded TCP events into synthesized IPv4/TCP segments, each appended as an enhanced
 * packet block. TcpPacketBuilder maps each (local, peer) endpoint pair to the next sequence number
 * of each side. Append dispatches on the record type. Open writes a three-way handshake and starts
 * or restarts the map entry. Segment builds one packet and advances its sender's number. A close
 * or reset removes the entry. Entries must arrive in recorded order, because each segment's
 * sequence and acknowledgement numbers come from what the earlier segments of its connection
 * advanced.
 */
#include "engine/pcapng_tcp.h"

#include "engine/message_record.h"
#include "engine/pcapng_format.h"

#include <arpa/inet.h>
#include <array>
#include <cstring>

namespace tembrel {
namespace {

constexpr std::size_t TcpHeaderLength = 20;
constexpr std::size_t TcpChecksumOffset = 16;
constexpr std::uint8_t Fin = 0x01;
constexpr std::uint8_t Syn = 0x02;
constexpr std::uint8_t Rst = 0x04;
constexpr std::uint8_t Psh = 0x08;
constexpr std::uint8_t Ack = 0x10;
constexpr std::uint16_t Window = 65535;
// Initial sequence numbers of successive connections lie this far apart.
constexpr std::uint32_t InitialSequenceStep = 0x01000193;

std::uint64_t Endpoint(const sockaddr_in& address)
{
    return static_cast<std::uint64_t>(ntohl(address.sin_addr.s_addr)) << 16 | ntohs(address.sin_port);
}

} // namespace

std::uint16_t TcpChecksum(const sockaddr_in& source, const sockaddr_in& destination,
                          std::span<const std::uint8_t> header, std::span<const std::uint8_t> payload)
{
    // The pseudo-header: source and destination addresses, a zero byte, the protocol, and the TCP
    // length (header plus payload) in network order, summed ahead of the segment itself.
    std::array<std::uint8_t, 12> pseudo{};
    std::memcpy(&pseudo[0], &source.sin_addr, 4);
    std::memcpy(&pseudo[4], &destination.sin_addr, 4);
    pseudo[9] = ProtocolTcp;
    const auto length = htons(static_cast<std::uint16_t>(header.size() + payload.size()));
    std::memcpy(&pseudo[10], &length, 2);
    std::uint32_t sum = AddChecksumWords(0, pseudo);
    // The two checksum bytes are skipped, so whatever the header holds there does not change the
    // result.
    sum = AddChecksumWords(sum, header.first(TcpChecksumOffset));
    sum = AddChecksumWords(sum, header.subspan(TcpChecksumOffset + 2));
    return FinishChecksum(AddChecksumWords(sum, payload));
}

TcpPacketBuilder::Key TcpPacketBuilder::KeyOf(const CaptureEntry& entry)
{
    const bool outbound = entry.direction == CaptureDirection::Outbound;
    // Local is the sender of an outbound entry and the destination of an inbound one, so both
    // directions of a connection give the same key.
    return {Endpoint(outbound ? entry.message.sender : entry.destination), Endpoint(outbound ? entry.destination : entry.message.sender)};
}

void TcpPacketBuilder::Segment(std::string& out, std::int64_t micros, Connection& c, bool fromLocal,
                               std::uint8_t flags, std::span<const std::uint8_t> payload,
                               std::uint16_t& ipIdentification)
{
    Side& from = fromLocal ? c.local : c.peer;
    const Side& to = fromLocal ? c.peer : c.local;
    // Zero-initialized, so the urgent pointer and the checksum field start at 0.
    std::array<std::uint8_t, Ipv4HeaderLength + TcpHeaderLength> headers{};
    const auto ip = Ipv4Header(from.address, to.address, ProtocolTcp, TcpHeaderLength + payload.size(), ipIdentification++);
    std::memcpy(headers.data(), ip.data(), ip.size());
    std::uint8_t* tcp = headers.data() + Ipv4HeaderLength;
    const auto put16 = [](std::uint8_t* at, std::uint16_t hostOrder) {
        const std::uint16_t v = htons(hostOrder);
        std::memcpy(at, &v, 2);
    };
    const auto put32 = [](std::uint8_t* at, std::uint32_t hostOrder) {
        const std::uint32_t v = htonl(hostOrder);
        std::memcpy(at, &v, 4);
    };
    std::memcpy(&tcp[0], &from.address.sin_port, 2);
    std::memcpy(&tcp[2], &to.address.sin_port, 2);
    // The sequence number is the sender's next byte. The acknowledgement is set only with ACK and
    // covers everything the other side has sent so far.
    put32(&tcp[4], from.next);
    put32(&tcp[8], (flags & Ack) ? to.next : 0);
    // The data offset is counted in 32-bit words and sits in the high nibble: 20 / 4 = 5, which
    // gives 0x50.
    tcp[12] = (TcpHeaderLength / 4) << 4;
    tcp[13] = flags;
    put16(&tcp[14], Window);
    // The checksum is computed only after every other header byte is written.
    put16(&tcp[TcpChecksumOffset],
          TcpChecksum(from.address, to.address, std::span<const std::uint8_t>(tcp, TcpHeaderLength), payload));
    // A segment from the local side is recorded as outbound, one from the peer as inbound. Its
    // original length is the payload size, since nothing was cut.
    AppendEnhancedPacket(out, micros, fromLocal ? CaptureDirection::Outbound : CaptureDirection::Inbound, headers,
                         payload, static_cast<std::uint32_t>(payload.size()));
    // SYN and FIN each take a sequence number of their own.
    from.next += static_cast<std::uint32_t>(payload.size()) + ((flags & (Syn | Fin)) ? 1 : 0);
}

TcpPacketBuilder::Connection& TcpPacketBuilder::Open(std::string& out, const CaptureEntry& entry,
                                                     std::uint16_t& ipIdentification)
{
    const bool outbound = entry.direction == CaptureDirection::Outbound;
    // operator[] creates the entry or reuses one with the same key; in both cases its sequence
    // numbers start afresh.
    Connection& c = connections_[KeyOf(entry)];
    c.local.address = outbound ? entry.message.sender : entry.destination;
    c.peer.address = outbound ? entry.destination : entry.message.sender;
    // Each side gets its own initial number from the shared counter, which advances twice per
    // connection and wraps modulo 2^32: starting from 0x1000, the first local side gets 0x01001193
    // and its peer 0x02001326.
    c.local.next = nextInitialSequence_ += InitialSequenceStep;
    c.peer.next = nextInitialSequence_ += InitialSequenceStep;
    // The side that opened sends the SYN. A recording that starts in the middle of a
    // connection does not know who did: this side, as good a guess as any.
    const bool localOpened = entry.message.type != static_cast<std::uint8_t>(RecordType::ConnectionOpened) || outbound;
    // SYN, SYN-ACK, ACK, all carrying the entry's time. Each SYN advances its sender's number by
    // one, so the first data byte follows it.
    Segment(out, entry.message.arrivalMicros, c, localOpened, Syn, {}, ipIdentification);
    Segment(out, entry.message.arrivalMicros, c, !localOpened, Syn | Ack, {}, ipIdentification);
    Segment(out, entry.message.arrivalMicros, c, localOpened, Ack, {}, ipIdentification);
    return c;
}

void TcpPacketBuilder::Append(std::string& out, const CaptureEntry& entry, std::uint16_t& ipIdentification)
{
    const auto type = static_cast<RecordType>(entry.message.type);
    const bool outbound = entry.direction == CaptureDirection::Outbound;
    // Looked up before the switch. ConnectionOpened does not use the result: Open overwrites any
    // existing entry.
    const auto known = connections_.find(KeyOf(entry));
    switch (type) {
    case RecordType::ConnectionOpened:
        Open(out, entry, ipIdentification);
        return;
    case RecordType::Received:
    case RecordType::Sent:
    case RecordType::Continuation: {
        // Bytes for a connection not in the map get a handshake first, so their stream is complete
        // from its first byte.
        Connection& c = known != connections_.end() ? known->second : Open(out, entry, ipIdentification);
        // Outbound bytes come from the local side and inbound bytes from the peer, each with PSH
        // and ACK.
        Segment(out, entry.message.arrivalMicros, c, outbound, Psh | Ack, entry.Payload(), ipIdentification);
        return;
    }
    case RecordType::ConnectionClosed:
    case RecordType::ConnectionReset: {
        if (known == connections_.end())
            return; // neither its opening nor its bytes were recorded
        Connection& c = known->second;
        if (type == RecordType::ConnectionReset) {
            Segment(out, entry.message.arrivalMicros, c, outbound, Rst | Ack, {}, ipIdentification);
        } else {
            // Each side ends its half; the port closes its own at once after the peer's.
            Segment(out, entry.message.arrivalMicros, c, outbound, Fin | Ack, {}, ipIdentification);
            // Each FIN advances its sender's number by one, so the final ACK acknowledges the
            // other side's FIN.
            Segment(out, entry.message.arrivalMicros, c, !outbound, Fin | Ack, {}, ipIdentification);
            Segment(out, entry.message.arrivalMicros, c, outbound, Ack, {}, ipIdentification);
        }
        // With the entry gone, later bytes between the same endpoints get a new handshake and new
        // sequence numbers.
        connections_.erase(known);
        return;
    }
    // Any other record type adds no packets.
    default:
        return;
    }
}

} // namespace tembrel

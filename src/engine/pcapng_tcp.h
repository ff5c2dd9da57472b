#pragma once
// The packets of a recorded TCP port as a real connection would have had them: IPv4 and TCP
// headers built from the real addresses and ports, a three-way handshake where a connection
// opens, per direction a sequence number that advances by the bytes sent and an
// acknowledgement of everything the other side sent, and FIN or RST where it ends, all with
// correct checksums, so that Wireshark follows each stream byte for byte.
//
// Used by the capture's writer thread only.

#include "engine/capture_entry.h"

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <utility>

namespace tembrel {

class TcpPacketBuilder {
public:
    // Appends the packets of `entry` to `out`: a message's bytes (RecordType Received, Sent or
    // Continuation), or a connection's opening, orderly end or reset (ConnectionOpened,
    // ConnectionClosed, ConnectionReset); the direction says which side acted. Bytes of a
    // connection whose opening was not recorded (the recording started later) get a
    // handshake of their own first. Other entries add nothing. `ipIdentification` numbers
    // the packets and is advanced.
    void Append(std::string& out, const CaptureEntry& entry, std::uint16_t& ipIdentification);

private:
    struct Side {
        sockaddr_in address{};
        std::uint32_t next = 0; // the sequence number of its next byte
    };
    struct Connection {
        Side local;
        Side peer;
    };
    // Local and peer, each as address and port in one number.
    using Key = std::pair<std::uint64_t, std::uint64_t>;

    Connection& Open(std::string& out, const CaptureEntry& entry, std::uint16_t& ipIdentification);
    // One segment from the local side (`fromLocal`) or the peer; advances the sender's
    // sequence number.
    void Segment(std::string& out, std::int64_t micros, Connection& c, bool fromLocal, std::uint8_t flags,
                 std::span<const std::uint8_t> payload, std::uint16_t& ipIdentification);
    static Key KeyOf(const CaptureEntry& entry);

    std::map<Key, Connection> connections_;
    std::uint32_t nextInitialSequence_ = 0x1000;
};

// The TCP checksum of `segment` (header and payload, its checksum field taken as 0) between
// `source` and `destination`.
std::uint16_t TcpChecksum(const sockaddr_in& source, const sockaddr_in& destination,
                          std::span<const std::uint8_t> header, std::span<const std::uint8_t> payload);

} // namespace tembrel

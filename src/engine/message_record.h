#pragma once
// One message as it travels between a port's threads: fixed size, copied whole, by value.

#include "engine/engine_limits.h"
#include "engine/message_fields.h"

#include <array>
#include <cstdint>
#include <netinet/in.h>

namespace tembrel {

enum class RecordType : std::uint8_t {
    Continuation = 10, // further piece of the line shown last (serial)
    Sent = 11,         // written by a serial port
    Received = 12,     // read by a serial port
    // Events of a TCP connection, not messages: the sender is the peer; the payload holds the
    // reason (ConnectionReason) of a failure or an end. Shown as lines of their own, recorded
    // as the packets that open and end a connection, never counted as messages.
    ConnectionOpened = 20,  // direction Outbound: this side connected; Inbound: the peer did
    ConnectionClosed = 21,  // ended the orderly way; Inbound: by the peer
    ConnectionReset = 22,   // ended with a reset; Inbound: by the peer
    ConnectionFailed = 23,  // a connect that did not complete (nothing to record)
    ClientRefused = 24,     // a server turned a client away (nothing to record)
};

// Marks a received record carries to the display.
inline constexpr std::uint8_t MarkBadChecksum = 1;

inline constexpr bool IsConnectionEvent(std::uint8_t type)
{
    return type >= static_cast<std::uint8_t>(RecordType::ConnectionOpened) &&
           type <= static_cast<std::uint8_t>(RecordType::ClientRefused);
}

// In send records the type byte holds the enabled flag instead of a RecordType.
inline constexpr std::uint8_t SendRecordEnabled = 1;
inline constexpr std::uint8_t SendRecordDisabled = 0;

// Family IPv4, port 0, address 0.0.0.0: the sender of every record that is not a datagram.
inline sockaddr_in EmptySender()
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    return address;
}

// Everything of a message but its bytes. It travels whole wherever the message goes (the
// display queue, the show-all buffer, a recording), so that what one stage learns of a message
// reaches every other.
struct MessageHeader {
    std::uint8_t type = 0;
    std::uint16_t length = 0;           // bytes of payload in use, 0..MaxPayload
    sockaddr_in sender = EmptySender(); // port and address in network byte order
    std::int64_t arrivalMicros = 0;     // when it arrived or left, µs since the epoch
    // Sent records: bytes at the end of the message that the line did not take (the payload
    // holds only what it took).
    std::uint16_t unwritten = 0;
    std::uint8_t marks = 0; // received records: Mark* bits

    bool Is(RecordType t) const { return type == static_cast<std::uint8_t>(t); }
    void SetType(RecordType t) { type = static_cast<std::uint8_t>(t); }
};

struct MessageRecord : MessageHeader {
    std::array<std::uint8_t, MaxPayload> payload{};
    // Send records: the counter and checksum stamped into each copy as it goes out (the line
    // ending is already in the payload).
    MessageFields fields;
};

} // namespace tembrel

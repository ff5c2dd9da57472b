#pragma once
// One message as a capture keeps it: when it arrived or left, its direction, the addresses
// of a datagram, and its bytes (at most MaxPayload of them; `originalLength` says how long
// the message really was).

#include <cstdint>
#include <netinet/in.h>
#include <span>

namespace tembrel {

enum class CaptureDirection : std::uint8_t { Inbound = 1, Outbound = 2 };

struct CaptureEntry {
    std::int64_t micros = 0;    // µs since the epoch
    sockaddr_in source{};       // datagrams only; zero for serial lines
    sockaddr_in destination{};
    CaptureDirection direction = CaptureDirection::Inbound;
    std::uint8_t recordType = 0; // the MessageRecord type, for the direction marks of the text log
    std::uint32_t originalLength = 0;
    std::span<const std::uint8_t> payload;
};

} // namespace tembrel

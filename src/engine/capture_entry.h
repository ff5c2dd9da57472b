#pragma once
// One message as a ring keeps it (a recording's, or the show-all display's): the message's
// header as the worker had it, its bytes, and what only a recording needs (direction,
// destination, how long the message really was). The only place a MessageRecord turns into
// an entry and back.

#include "engine/message_record.h"

#include <cstdint>
#include <cstring>
#include <netinet/in.h>
#include <span>

namespace tembrel {

enum class CaptureDirection : std::uint8_t { Inbound = 1, Outbound = 2 };

struct CaptureEntry {
    // In a recording, `message.sender` is where the message came from (for a sent datagram:
    // this machine); zero for serial lines.
    MessageHeader message;
    const std::uint8_t* bytes = nullptr; // message.length of them
    sockaddr_in destination{};           // datagrams only
    CaptureDirection direction = CaptureDirection::Inbound;
    std::uint32_t originalLength = 0; // at least message.length

    std::span<const std::uint8_t> Payload() const { return {bytes, message.length}; }

    // An entry of `record`, whose bytes it points at.
    static CaptureEntry Of(const MessageRecord& record)
    {
        CaptureEntry entry;
        entry.message = record;
        entry.bytes = record.payload.data();
        entry.originalLength = record.length;
        return entry;
    }

    void CopyTo(MessageRecord& record) const
    {
        static_cast<MessageHeader&>(record) = message;
        if (message.length != 0)
            std::memcpy(record.payload.data(), bytes, message.length);
    }
};

} // namespace tembrel

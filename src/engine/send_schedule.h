#pragma once
// How message texts become send records, and which stored message goes next.

#include "engine/message_record.h"
#include "engine/port_settings.h"

#include <atomic>
#include <optional>
#include <string_view>

namespace tembrel {

// Fills `record` from a message text (GBK bytes): Ascii copies the bytes and adds the line
// ending of `fields`, Hex keeps the digits 0-9 and letters a-f (either case) and pairs them,
// dropping a lone last digit; cut to leave room for the checksum within MaxPayload bytes. The
// counter and checksum of `fields` go with the record, stamped into each copy as it is sent
// (Conversation::BeforeSend). `type` becomes `enabled`.
void FillSendRecord(MessageRecord& record, int enabled, TextFormat format, std::string_view text,
                    const MessageFields& fields = {});

// A rotation index over the four stored messages, shared by every port of one family:
// udpSendIndex by all UDP send ports, serialSendIndex by all serial ports.
class SendRotation {
public:
    // The first enabled slot from the current index on (at most four tries); every disabled
    // slot on the way moves the index on. Nothing when no slot is enabled.
    template <typename IsEnabled>
    std::optional<std::size_t> NextEnabled(IsEnabled isEnabled)
    {
        int i = index_.load();
        for (std::size_t tries = 0; tries < StoredMessageCount; ++tries) {
            if (isEnabled(static_cast<std::size_t>(i)))
                return static_cast<std::size_t>(i);
            i = (i + 1) % static_cast<int>(StoredMessageCount);
            index_.store(i);
        }
        return std::nullopt;
    }
    // After slot `i` was sent: the next try starts after it.
    void MovePast(std::size_t i) { index_.store(static_cast<int>((i + 1) % StoredMessageCount)); }
    int Index() const { return index_.load(); }
    void ResetForTest() { index_.store(0); }

private:
    std::atomic<int> index_{0};
};

SendRotation& udpSendIndex();
SendRotation& serialSendIndex();

} // namespace tembrel

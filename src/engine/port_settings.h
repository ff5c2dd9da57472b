#pragma once
// The records a port is configured with. Written and read on the user-interface thread only;
// the workers use the copies that PortEngine::ApplySettings takes.

#include "engine/byte_pattern.h"
#include "engine/message_fields.h"

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tembrel {

enum class PortKind : int { UdpReceive = 0, UdpSend = 1, Serial1 = 2, Serial2 = 3, TcpClient = 4, TcpServer = 5 };
enum class TextFormat : int { Hex = 0, Ascii = 1 };
enum class SendMode : int { Cyclic = 0, SingleStep = 1 };
// A serial line's flow control, in the order of the settings page's list.
enum class FlowControl : int { None = 0, RtsCts = 1, XonXoff = 2 };

inline constexpr bool IsSerialKind(PortKind kind)
{
    return kind == PortKind::Serial1 || kind == PortKind::Serial2;
}
// 0 for Serial1, 1 for Serial2.
inline constexpr int SerialLineIndex(PortKind kind) { return static_cast<int>(kind) - 2; }

inline constexpr std::uint32_t DefaultGroupAddress = 0xEC080808; // 236.8.8.8, host order
inline constexpr int DefaultUdpPort = 1999;
// How many clients a TCP server port serves at once unless the user sets another limit.
inline constexpr int DefaultMaxClients = 128;

struct StoredMessage {
    // A constructor rather than an aggregate: a message written as {enabled, format, text}
    // takes no fields without a warning about the missing one.
    StoredMessage(int enabled_ = 0, TextFormat format_ = TextFormat::Hex, std::string text_ = {},
                  MessageFields fields_ = {})
        : enabled(enabled_), format(format_), text(std::move(text_)), fields(fields_)
    {
    }

    int enabled = 0;
    TextFormat format = TextFormat::Hex;
    std::string text; // as typed, in the display's code page (GBK bytes)
    MessageFields fields; // line ending, checksum and counter added when it is sent
    bool operator==(const StoredMessage&) const = default;
};

inline constexpr std::size_t MaxReplyRules = 16;
inline constexpr int MaxReplyDelayMs = 10'000;
inline constexpr int DefaultNoReplyTimeoutMs = 1000;
inline constexpr int MaxNoReplyTimeoutMs = 3'600'000;

// When a received message matches `pattern` (see byte_pattern.h: hex bytes with "??", or
// 'text'; GBK bytes as typed) at the start or anywhere, `reply` is sent after `delayMs`.
struct ReplyRule {
    std::string pattern;
    MatchPlace place = MatchPlace::Start;
    StoredMessage reply; // its `enabled` is not used
    int delayMs = 0;     // 0..MaxReplyDelayMs
    bool operator==(const ReplyRule&) const = default;
};

// How a port talks to a device beyond its stored messages. The default changes nothing.
// Receiving ports (serial, UDP receive) check, watch and reply; ports that send and receive
// (serial) also time the replies to what they send.
struct TalkSettings {
    MessageFields quickSend;             // the quick-send bar's fields
    std::optional<ChecksumField> check;  // checked at the end of every received message
    std::optional<CounterField> sequence; // watched for lost, repeated and reordered messages
    std::vector<ReplyRule> replyRules;   // at most MaxReplyRules; the first match replies
    // A sent message with no received data within this time counts as no_reply.
    int noReplyTimeoutMs = DefaultNoReplyTimeoutMs;
    // Messages matching this pattern (anywhere) are counted in PortEngine::watchMatches; empty:
    // none (tembrel-cli's --expect).
    std::string watchPattern;
    bool operator==(const TalkSettings&) const = default;

    // Received messages are looked at whole (serial pieces are joined until the line goes quiet).
    bool WatchesReceived() const { return check || sequence || !replyRules.empty() || !watchPattern.empty(); }
};

struct PortSettings {
    PortKind portKind = PortKind::UdpReceive;
    int receivePort = DefaultUdpPort;
    int joinMulticast = 0;
    std::uint32_t multicastGroup = DefaultGroupAddress; // host order
    int destinationPort = DefaultUdpPort;
    std::uint32_t destinationAddress = DefaultGroupAddress; // host order
    SendMode sendMode = SendMode::Cyclic;
    int sendInterval = 1000; // ms
    // TCP client: the local port it connects from (0: one the system chooses). TCP server:
    // it listens on receivePort at bindAddress (0: every interface), serving at most
    // maxClients at once.
    int localPort = 0;
    std::uint32_t bindAddress = 0; // host order
    int maxClients = DefaultMaxClients;
    std::array<StoredMessage, 4> messages{{{1, TextFormat::Hex, "00 11 22 33 44"}, {}, {}, {}}};
    TalkSettings talk;
};

// The default device of serial line `lineIndex` (0 or 1): /dev/ttyS0, /dev/ttyS1.
std::string DefaultSerialDevice(int lineIndex);

struct SerialLineSettings {
    int baudRate = 9600;
    int parityIndex = 0;   // 0 none, 1 even, 2 odd
    int stopBitsIndex = 0; // 0 one, 1 one and a half, 2 two
    int dataBits = 8;
    FlowControl flowControl = FlowControl::None;
    SendMode sendMode = SendMode::Cyclic;
    int sendInterval = 1000; // ms
    std::string devicePath;  // the line's device for this run

    static SerialLineSettings ForLine(int lineIndex)
    {
        SerialLineSettings line;
        line.devicePath = DefaultSerialDevice(lineIndex);
        return line;
    }
};

} // namespace tembrel

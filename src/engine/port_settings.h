#pragma once
// The records a port is configured with. Written and read on the user-interface thread only;
// the workers use the copies that PortEngine::ApplySettings takes.

#include <array>
#include <cstdint>
#include <string>

namespace tembrel {

enum class PortKind : int { UdpReceive = 0, UdpSend = 1, Serial1 = 2, Serial2 = 3 };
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

struct StoredMessage {
    int enabled = 0;
    TextFormat format = TextFormat::Hex;
    std::string text; // as typed, in the display's code page (GBK bytes)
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
    std::array<StoredMessage, 4> messages{{{1, TextFormat::Hex, "00 11 22 33 44"}, {}, {}, {}}};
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

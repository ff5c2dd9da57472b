#pragma once
// TCP ports under test: settings that point a client or a server at 127.0.0.1, the display
// shown whole (every message, in hex) so tests can read every byte back, and the bytes of
// the received or sent lines of that display.

#include "engine/port_engine.h"
#include "fixtures/hex_text.h"
#include "fixtures/tcp_peer.h"
#include "port_under_test.h"

#include <cstdint>
#include <string>

namespace tembrel::test {

inline PortSettings TcpClientSettings(std::uint16_t serverPort)
{
    PortSettings settings;
    settings.portKind = PortKind::TcpClient;
    settings.destinationAddress = INADDR_LOOPBACK;
    settings.destinationPort = serverPort;
    settings.sendMode = SendMode::SingleStep;
    settings.messages[0].enabled = 0;
    return settings;
}

inline PortSettings TcpServerSettings(std::uint16_t port, int maxClients = DefaultMaxClients)
{
    PortSettings settings;
    settings.portKind = PortKind::TcpServer;
    settings.receivePort = port;
    settings.bindAddress = INADDR_LOOPBACK;
    settings.maxClients = maxClients;
    settings.sendMode = SendMode::SingleStep;
    settings.messages[0].enabled = 0;
    return settings;
}

// Every message shown, in hex, with the sender when asked.
inline void ShowEverything(PortEngine& engine, bool sender = false)
{
    DisplaySettings display = engine.GetDisplaySettings();
    display.showAllMessages = 1;
    display.format = TextFormat::Hex;
    display.showSender = sender ? 1 : 0;
    engine.SetDisplaySettings(display);
}

// The bytes of the display's lines marked `mark` ('<' received, '>' sent), in order, read
// from their hex digits (a line's sender and notices skipped).
inline std::string LineBytes(const std::string& text, char mark)
{
    std::string bytes;
    std::size_t at = 0;
    while ((at = text.find(std::string("\r\n") + mark, at)) != std::string::npos) {
        at += 3;
        if (at < text.size() && text[at] == '(')
            at = text.find(')', at) + 1;
        const std::size_t end = std::min(text.find("\r\n", at), text.size());
        for (std::size_t i = at; i + 2 < end + 1 && std::isxdigit(static_cast<unsigned char>(text[i])); i += 3)
            bytes += static_cast<char>(std::stoi(text.substr(i, 2), nullptr, 16));
        at = end;
    }
    return bytes;
}

inline std::string AllByteValues()
{
    std::string bytes;
    for (int i = 0; i < 256; ++i)
        bytes += static_cast<char>(i);
    return bytes;
}

// Does `send` (a send command of the port) and serves the port until the worker has taken
// the send step. False when it did not within the wait limit.
template <class Send>
bool SendStep(PortUnderTest& port, Send send)
{
    const std::uint64_t before = port.engine.StepsTaken();
    send();
    return port.ServeUntil([&] { return port.engine.StepsTaken() > before; });
}

// Sends `text` from the quick-send bar.
inline bool QuickSendStep(PortUnderTest& port, TextFormat format, const std::string& text)
{
    return SendStep(port, [&] { port.engine.QuickSend(format, text); });
}

// Sends the next stored message (the port sends single steps).
inline bool StoredSendStep(PortUnderTest& port)
{
    return SendStep(port, [&] { port.engine.SendCommand(); });
}

// Once nothing is in flight: every message received or sent reached the display or was
// counted as dropped there.
inline bool CountsBalance(const PortCounts& c)
{
    return c.received + c.sent == c.shown + c.droppedDisplay + c.droppedOversize;
}

} // namespace tembrel::test

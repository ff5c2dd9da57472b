/*
 * Builds port window captions from resource strings and the port's settings: one function per port
 * kind, chosen through the kind's row by PortCaption, plus the suffix for a TCP port's connection
 * state. Addresses are held in host order and shown dotted; only the serial caption reads the line
 * record, and the other kinds ignore it.
 */
#include "ui/port/port_caption.h"

#include "engine/connection_text.h"
#include "engine/local_address.h"
#include "res/resource_access.h"
#include "res/string_table.h"
#include "ui/port/port_kind_ui.h"

namespace tembrel {
namespace {

QString Dotted(std::uint32_t hostOrder)
{
    return QString::fromStdString(FormatHostOrderAddress(hostOrder));
}

QString ParityName(int parityIndex)
{
    // Any index other than 1 or 2, out-of-range ones included, reads as no parity.
    switch (parityIndex) {
    case 1: return ResourceString(ids::IDS_PARITY_EVEN);
    case 2: return ResourceString(ids::IDS_PARITY_ODD);
    default: return ResourceString(ids::IDS_PARITY_NONE);
    }
}

} // namespace

QString ReceiveCaption(const PortSettings& settings, const SerialLineSettings&)
{
    QString caption = ResourceString(ids::IDS_CAPTION_RECEIVE_PORT) + QString::number(settings.receivePort);
    // Only a value of exactly 1 counts as joined; any other value shows the no-group text.
    if (settings.joinMulticast == 1)
        return caption + ResourceString(ids::IDS_CAPTION_JOINED_GROUP) + Dotted(settings.multicastGroup);
    return caption + ResourceString(ids::IDS_CAPTION_NO_GROUP);
}

QString SendCaption(const PortSettings& settings, const SerialLineSettings&)
{
    return ResourceString(ids::IDS_CAPTION_SEND_PORT) + QString::number(settings.destinationPort) +
           ResourceString(ids::IDS_CAPTION_DESTINATION_IP) + Dotted(settings.destinationAddress);
}

QString SerialPortName(PortKind kind, const QString& device)
{
    // The number shown is one past SerialLineIndex of the kind, so index 0 shows as 1.
    return ResourceString(ids::IDS_CAPTION_SERIAL_PORT) + QString::number(SerialLineIndex(kind) + 1) +
           QLatin1Char(' ') + device;
}

QString SerialCaption(const PortSettings& settings, const SerialLineSettings& line)
{
    // The device comes from the line record, not the settings; baud 9600 with parity index 1
    // appends the baud label, 9600, the parity label and the even-parity text.
    return SerialPortName(settings.portKind, QString::fromStdString(line.devicePath)) +
           ResourceString(ids::IDS_CAPTION_BAUD_RATE) + QString::number(line.baudRate) +
           ResourceString(ids::IDS_CAPTION_PARITY) + ParityName(line.parityIndex);
}

QString TcpClientCaption(const PortSettings& settings, const SerialLineSettings&)
{
    return ResourceString(ids::IDS_CAPTION_TCP_CLIENT) + Dotted(settings.destinationAddress) +
           ResourceString(ids::IDS_CAPTION_TCP_PORT) + QString::number(settings.destinationPort);
}

QString TcpServerCaption(const PortSettings& settings, const SerialLineSettings&)
{
    // A server shows the address it binds and its receive port, where a client shows its
    // destination address and port.
    return ResourceString(ids::IDS_CAPTION_TCP_SERVER) + Dotted(settings.bindAddress) +
           ResourceString(ids::IDS_CAPTION_TCP_PORT) + QString::number(settings.receivePort);
}

QString ConnectionCaption(const ConnectionStatus& status)
{
    // The reason text is built for every phase, but only Waiting and Failed put it into their
    // text.
    const QString reason = QString::fromStdString(ConnectionReasonText(status.reason));
    switch (status.phase) {
    case ConnectionPhase::Connecting: return ResourceString(ids::IDS_CAPTION_TCP_CONNECTING);
    case ConnectionPhase::Connected: return ResourceString(ids::IDS_CAPTION_TCP_CONNECTED);
    case ConnectionPhase::Waiting: return ResourceString(ids::IDS_CAPTION_TCP_WAITING).arg(reason);
    case ConnectionPhase::Listening:
        // The client count is widened to qulonglong for QString::arg.
        return ResourceString(ids::IDS_CAPTION_TCP_CLIENTS).arg(static_cast<qulonglong>(status.clients));
    case ConnectionPhase::Failed: return ResourceString(ids::IDS_CAPTION_TCP_LISTEN_FAILED).arg(reason);
    case ConnectionPhase::Idle: break;
    }
    // Idle, and any phase not listed, gives an empty string, so the caption gains nothing.
    return {};
}

QString PortCaption(const PortSettings& settings, const SerialLineSettings& line)
{
    return KindUi(settings.portKind).caption(settings, line);
}

} // namespace tembrel

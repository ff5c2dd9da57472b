#include "ui/port/port_caption.h"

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
    return ResourceString(ids::IDS_CAPTION_SERIAL_PORT) + QString::number(SerialLineIndex(kind) + 1) +
           QLatin1Char(' ') + device;
}

QString SerialCaption(const PortSettings& settings, const SerialLineSettings& line)
{
    return SerialPortName(settings.portKind, QString::fromStdString(line.devicePath)) +
           ResourceString(ids::IDS_CAPTION_BAUD_RATE) + QString::number(line.baudRate) +
           ResourceString(ids::IDS_CAPTION_PARITY) + ParityName(line.parityIndex);
}

QString PortCaption(const PortSettings& settings, const SerialLineSettings& line)
{
    return KindUi(settings.portKind).caption(settings, line);
}

} // namespace tembrel

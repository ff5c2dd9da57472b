#include "ui/port/port_caption.h"

#include "engine/local_address.h"
#include "res/resource_access.h"
#include "res/string_table.h"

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

QString PortCaption(const PortSettings& settings, const SerialLineSettings& line)
{
    switch (settings.portKind) {
    case PortKind::UdpReceive: {
        QString caption = ResourceString(ids::IDS_CAPTION_RECEIVE_PORT) + QString::number(settings.receivePort);
        if (settings.joinMulticast == 1)
            return caption + ResourceString(ids::IDS_CAPTION_JOINED_GROUP) + Dotted(settings.multicastGroup);
        return caption + ResourceString(ids::IDS_CAPTION_NO_GROUP);
    }
    case PortKind::UdpSend:
        return ResourceString(ids::IDS_CAPTION_SEND_PORT) + QString::number(settings.destinationPort) +
               ResourceString(ids::IDS_CAPTION_DESTINATION_IP) + Dotted(settings.destinationAddress);
    case PortKind::Serial1:
    case PortKind::Serial2:
        return ResourceString(ids::IDS_CAPTION_SERIAL_PORT) +
               QString::number(static_cast<int>(settings.portKind) - 1) +
               ResourceString(ids::IDS_CAPTION_BAUD_RATE) + QString::number(line.baudRate) +
               ResourceString(ids::IDS_CAPTION_PARITY) + ParityName(line.parityIndex);
    }
    return {};
}

} // namespace tembrel

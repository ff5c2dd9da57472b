#include "engine/port_kind_table.h"

#include "engine/workers.h"

#include <algorithm>
#include <array>
#include <stdexcept>

namespace tembrel {
namespace {

constexpr std::array<PortKindRow, 4> Rows{{
    {PortKind::UdpReceive, "receive", UdpReceiveWorker, SendPath::None, true, false, false},
    {PortKind::UdpSend, "send", UdpSendWorker, SendPath::WorkerWake, false, false, false},
    {PortKind::Serial1, "serial", SerialWorker, SendPath::Queue, true, true, true},
    {PortKind::Serial2, "serial", SerialWorker, SendPath::Queue, true, true, true},
}};

} // namespace

std::span<const PortKindRow> PortKindTable() { return Rows; }

const PortKindRow& KindRow(PortKind kind)
{
    const auto row = std::find_if(Rows.begin(), Rows.end(), [kind](const PortKindRow& r) { return r.kind == kind; });
    if (row == Rows.end())
        throw std::out_of_range("unknown port kind");
    return *row;
}

} // namespace tembrel

/*
 * Holds one row per port kind and finds rows by kind. Lookups scan each row's kind field instead
 * of indexing, because the table's order is not the enum's numbering.
 */
#include "engine/port_kind_table.h"

#include "engine/capture_interface.h"
#include "engine/workers.h"

#include <array>
#include <stdexcept>

namespace tembrel {
namespace {

// Rows are in offer order, not enum order: the TCP kinds (4, 5) come before the serial kinds (2,
// 3). Both serial lines share one CLI name and worker.
constexpr std::array<PortKindRow, 6> Rows{{
    // kind, CLI name, worker, send path, receives, stream, serial line, names senders, connections,
    // recorded as
    {PortKind::UdpReceive, "receive", UdpReceiveWorker, SendPath::None, true, false, false, true, false,
     UdpListenerInterface},
    {PortKind::UdpSend, "send", UdpSendWorker, SendPath::WorkerWake, false, false, false, false, false,
     UdpDestinationInterface},
    {PortKind::TcpClient, "tcp-client", TcpClientWorker, SendPath::Queue, true, true, false, false, true,
     TcpServerInterface},
    {PortKind::TcpServer, "tcp-server", TcpServerWorker, SendPath::Queue, true, true, false, true, true,
     TcpListenerInterface},
    {PortKind::Serial1, "serial", SerialWorker, SendPath::Queue, true, true, true, false, false, SerialDeviceInterface},
    {PortKind::Serial2, "serial", SerialWorker, SendPath::Queue, true, true, true, false, false, SerialDeviceInterface},
}};

} // namespace

std::span<const PortKindRow> PortKindTable() { return Rows; }

// Any int may be cast here. A value with no row, such as 6, matches nothing and gives nullptr.
const PortKindRow* FindKindRow(int value) { return FindKindIn(Rows, static_cast<PortKind>(value)); }

const PortKindRow& KindRow(PortKind kind)
{
    if (const PortKindRow* row = FindKindRow(static_cast<int>(kind)))
        return *row;
    // Reached only for a PortKind value that has no row.
    throw std::out_of_range("unknown port kind");
}

} // namespace tembrel

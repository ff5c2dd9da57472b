#pragma once
// What each port kind is, in one row: which worker runs it, how it sends, and which of the
// engine's features it has. A new kind is a new row (and its worker); the engine, the window
// and the CLI ask this table instead of naming kinds.

#include "engine/pcapng_format.h"
#include "engine/port_settings.h"

#include <iterator>
#include <span>
#include <string_view>

namespace tembrel {

class PortEngine;
struct WorkerSettings;

// How a send step reaches the worker.
enum class SendPath {
    None,       // the kind does not send
    WorkerWake, // the worker waits on PortEngine::wakeEvent and sends when woken
    Queue,      // the step is posted as UM_SEND_NEXT; SendStep queues the message for the worker
};

struct PortKindRow {
    PortKind kind;
    std::string_view cliName; // tembrel-cli's subcommand
    void (*worker)(PortEngine&);
    SendPath sendPath;
    bool receives;
    // A stream or line, not datagrams: pieces within the gap join one message, sent and
    // received lines carry direction marks, and sent lines may go to the separated display.
    bool stream;
    // Its line settings (rate, send mode and interval) come from a serial line's record.
    bool serialLine;
    // Its messages come from more than one peer, so the sender's address is worth showing.
    bool namesSenders;
    // TCP: it has connections with peers. Each peer is shown with its port, connects and ends
    // are lines of their own (and the packets of a connection in a recording), and the worker
    // tells the window of every change (UM_CONNECTION_CHANGED, PortEngine::Connections()).
    bool connections;
    // How a recording of a port with these settings names it and writes its messages (see
    // capture_interface.h).
    PcapngInterface (*recordedAs)(const WorkerSettings&);
};

// Every kind, in the order the user is offered them.
std::span<const PortKindRow> PortKindTable();
// The row of `kind`; every PortKind value has one.
const PortKindRow& KindRow(PortKind kind);
// The row of the kind numbered `value`, if there is such a kind.
const PortKindRow* FindKindRow(int value);

// The row of `kind` in any table of rows that have a `kind`; nullptr when it has none.
template <class Rows>
auto FindKindIn(const Rows& rows, PortKind kind) -> decltype(&*std::begin(rows))
{
    for (const auto& row : rows)
        if (row.kind == kind)
            return &row;
    return nullptr;
}

inline bool KindSends(PortKind kind) { return KindRow(kind).sendPath != SendPath::None; }
inline bool KindIsStream(PortKind kind) { return KindRow(kind).stream; }
inline bool KindHasConnections(PortKind kind) { return KindRow(kind).connections; }

} // namespace tembrel

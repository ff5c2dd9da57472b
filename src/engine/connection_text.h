#pragma once
// The words of a TCP port's connection lines: what happened to which peer, and why. One home
// for the display, the text log and tembrel-cli's messages.

#include "engine/message_record.h"
#include "engine/port_settings.h"

#include <string>

namespace tembrel {

// "a.b.c.d:port".
std::string EndpointText(const sockaddr_in& address);

// UTF-8 text of ConnectionReason `reason` (an errno value or one of the program's own codes):
// the program's words for a refused, reset or closed connection, else the system's text.
std::string ConnectionReasonText(int reason);

// The reason a connection event record carries.
int EventReason(const MessageRecord& record);

// The line of connection event `record` of a port of `kind`, in the display's code page
// (GBK), without line break.
std::string ConnectionEventText(const MessageRecord& record, PortKind kind);

} // namespace tembrel

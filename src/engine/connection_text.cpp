/*
 * Turns TCP connection events into display text. ConnectionEventText reads the event type and the
 * reason stored at the start of the record's payload. It maps that reason to words through
 * ConnectionReasonText, fills the peer and reason into a resource string template through
 * Substitute, and converts the result to the display code page.
 */
#include "engine/connection_text.h"

#include "engine/connection_board.h"
#include "engine/display_code_page.h"
#include "engine/failure_reason.h"
#include "res/string_table.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <initializer_list>
#include <string_view>

namespace tembrel {
namespace {

// `text` with %1, %2, ... replaced by `values` in order.
std::string Substitute(std::string_view text, std::initializer_list<std::string> values)
{
    std::string out(text);
    int index = 1;
    for (const std::string& value : values) {
        const std::string mark = "%" + std::to_string(index++);
        if (const auto at = out.find(mark); at != std::string::npos)
            out.replace(at, mark.size(), value);
    }
    return out;
}

} // namespace

std::string EndpointText(const sockaddr_in& address)
{
    char dotted[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &address.sin_addr, dotted, sizeof dotted);
    // sin_port is held in network byte order, hence ntohs; port 80 prints as ":80".
    return std::string(dotted) + ":" + std::to_string(ntohs(address.sin_port));
}

std::string ConnectionReasonText(int reason)
{
    switch (reason) {
    case ECONNREFUSED: return std::string(LoadResourceString(ids::IDS_TCP_REASON_REFUSED));
    case ECONNRESET: return std::string(LoadResourceString(ids::IDS_TCP_REASON_RESET));
    case ReasonPeerClosed: return std::string(LoadResourceString(ids::IDS_TCP_REASON_PEER_CLOSED));
    case ReasonStalled: return std::string(LoadResourceString(ids::IDS_TCP_REASON_STALLED));
    case ReasonNone: return std::string(LoadResourceString(ids::IDS_TCP_REASON_CLOSED_HERE));
    default: break;
    }
    // A positive errno outside the cases above gets the system's text through FailureReason; a
    // negative code not listed, such as ReasonClientLimit, gives an empty string.
    return reason > 0 ? FailureReason(ids::IDS_TCP_DISCONNECTED, reason) : std::string();
}

int EventReason(const MessageRecord& record)
{
    int reason = 0;
    // A payload shorter than an int leaves the reason at 0, which is ReasonNone.
    if (record.length >= sizeof reason)
        std::memcpy(&reason, record.payload.data(), sizeof reason);
    return reason;
}

std::string ConnectionEventText(const MessageRecord& record, PortKind kind)
{
    const bool server = kind == PortKind::TcpServer;
    const std::string peer = EndpointText(record.sender);
    const std::string why = ConnectionReasonText(EventReason(record));
    std::string text;
    switch (static_cast<RecordType>(record.type)) {
    case RecordType::ConnectionOpened:
        text = Substitute(LoadResourceString(server ? ids::IDS_TCP_CLIENT_CONNECTED : ids::IDS_TCP_CONNECTED), {peer});
        break;
    case RecordType::ConnectionClosed:
    case RecordType::ConnectionReset:
        text = Substitute(LoadResourceString(server ? ids::IDS_TCP_CLIENT_DISCONNECTED : ids::IDS_TCP_DISCONNECTED),
                          {peer, why});
        break;
    case RecordType::ConnectionFailed:
        text = Substitute(LoadResourceString(ids::IDS_TCP_CONNECT_FAILED), {peer, why});
        break;
    case RecordType::ClientRefused:
        text = Substitute(LoadResourceString(ids::IDS_TCP_CLIENT_REFUSED), {peer});
        break;
    // Any other record type gives an empty line.
    default:
        break;
    }
    return ToDisplayCodePage(text);
}

} // namespace tembrel

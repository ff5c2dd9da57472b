/*
 * Keeps a TCP port's connection state behind one mutex, so each setter and reader sees the status,
 * client list and send target whole. Every state change bumps `changes`, which lets a reader
 * compare two snapshots and tell whether anything happened between them.
 */
#include "engine/connection_board.h"

#include <algorithm>

namespace tembrel {

bool SameEndpoint(const sockaddr_in& a, const sockaddr_in& b)
{
    return a.sin_addr.s_addr == b.sin_addr.s_addr && a.sin_port == b.sin_port;
}

void ConnectionBoard::SetPhase(ConnectionPhase phase, int reason, const sockaddr_in& peer)
{
    std::lock_guard guard(lock_);
    status_.phase = phase;
    status_.reason = reason;
    status_.peer = peer;
    // Each entry into Waiting counts as one loss, whether a connect failed or a connection ended.
    status_.losses += phase == ConnectionPhase::Waiting ? 1 : 0;
    ++status_.changes;
}

void ConnectionBoard::ClientJoined(const sockaddr_in& client)
{
    std::lock_guard guard(lock_);
    // There is no duplicate check; ClientLeft removes every entry with the same address and port.
    clients_.push_back(client);
    status_.clients = clients_.size();
    ++status_.changes;
}

void ConnectionBoard::ClientLeft(const sockaddr_in& client, bool stalled)
{
    std::lock_guard guard(lock_);
    std::erase_if(clients_, [&](const sockaddr_in& c) { return SameEndpoint(c, client); });
    status_.clients = clients_.size();
    status_.clientsStalled += stalled ? 1 : 0;
    ++status_.changes;
}

void ConnectionBoard::ClientRefused()
{
    std::lock_guard guard(lock_);
    ++status_.clientsRefused;
    ++status_.changes;
}

ConnectionStatus ConnectionBoard::Status() const
{
    std::lock_guard guard(lock_);
    return status_;
}

std::vector<sockaddr_in> ConnectionBoard::Clients() const
{
    std::lock_guard guard(lock_);
    return clients_;
}

void ConnectionBoard::SetSendTarget(std::optional<sockaddr_in> client)
{
    std::lock_guard guard(lock_);
    target_ = client;
}

std::optional<sockaddr_in> ConnectionBoard::SendTarget() const
{
    std::lock_guard guard(lock_);
    return target_;
}

} // namespace tembrel

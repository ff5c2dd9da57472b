#pragma once
// The threads of a port. Each takes the engine it serves; each ends with `stopped` set
// (workers) or UM_PORT_STOPPED posted (pump).

namespace tembrel {

class PortEngine;

void DisplayPump(PortEngine& engine);
void UdpReceiveWorker(PortEngine& engine);
void UdpSendWorker(PortEngine& engine);
void SerialWorker(PortEngine& engine);
void TcpClientWorker(PortEngine& engine);
void TcpServerWorker(PortEngine& engine);

} // namespace tembrel

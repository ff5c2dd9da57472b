#pragma once
// How a recording names the port it records: the interface of its pcapng file, named
// "<transport>:<where>" ("udp:0.0.0.0:5000", "serial:/dev/ttyUSB0", "tcp:192.168.1.20:7000"),
// with the link type its messages are written in. Each port kind's row in the kind table
// says which of these it is.

#include "engine/pcapng_format.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace tembrel {

struct WorkerSettings;

// "<transport>:<dotted address>:<port>"; `address` in host order.
std::string EndpointInterfaceName(std::string_view transport, std::uint32_t address, int port);
// "<transport>:<device path>".
std::string DeviceInterfaceName(std::string_view transport, std::string_view device);

// A UDP receive port: by the address and port it listens on.
PcapngInterface UdpListenerInterface(const WorkerSettings& settings);
// A UDP send port: by its destination.
PcapngInterface UdpDestinationInterface(const WorkerSettings& settings);
// A TCP client port: by the server it connects to.
PcapngInterface TcpServerInterface(const WorkerSettings& settings);
// A TCP server port: by the address and port it listens on.
PcapngInterface TcpListenerInterface(const WorkerSettings& settings);
// A serial port: by its device, its messages as raw bytes.
PcapngInterface SerialDeviceInterface(const WorkerSettings& settings);

} // namespace tembrel

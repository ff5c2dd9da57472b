/*
 * Builds the pcapng interface, a link type and a name, for each port kind from its worker
 * settings; network ports are named by transport, dotted address and port, and serial ports by
 * their device path.
 */
#include "engine/capture_interface.h"

#include "engine/port_engine.h"

#include <arpa/inet.h>
#include <netinet/in.h>

namespace tembrel {

std::string EndpointInterfaceName(std::string_view transport, std::uint32_t address, int port)
{
    // Addresses arrive in host order, and htonl gives the network order inet_ntop reads:
    // 0xC0A80114 prints as 192.168.1.20.
    const in_addr network{htonl(address)};
    // INET_ADDRSTRLEN fits the longest dotted address plus its terminator.
    char dotted[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &network, dotted, sizeof dotted);
    return std::string(transport) + ':' + dotted + ':' + std::to_string(port);
}

std::string DeviceInterfaceName(std::string_view transport, std::string_view device)
{
    return std::string(transport) + ':' + std::string(device);
}

PcapngInterface UdpListenerInterface(const WorkerSettings& settings)
{
    return {LinkTypeIpv4, EndpointInterfaceName("udp", INADDR_ANY, settings.receivePort)};
}

PcapngInterface UdpDestinationInterface(const WorkerSettings& settings)
{
    return {LinkTypeIpv4, EndpointInterfaceName("udp", settings.destinationAddress, settings.destinationPort)};
}

PcapngInterface TcpServerInterface(const WorkerSettings& settings)
{
    return {LinkTypeIpv4, EndpointInterfaceName("tcp", settings.destinationAddress, settings.destinationPort)};
}

PcapngInterface TcpListenerInterface(const WorkerSettings& settings)
{
    return {LinkTypeIpv4, EndpointInterfaceName("tcp", settings.bindAddress, settings.receivePort)};
}

PcapngInterface SerialDeviceInterface(const WorkerSettings& settings)
{
    // Only serial ports use LinkTypeUser0; the network kinds here all use LinkTypeIpv4.
    return {LinkTypeUser0, DeviceInterfaceName("serial", settings.devicePath)};
}

} // namespace tembrel

#pragma once
// The bounds the TCP pages check.

namespace tembrel {

inline constexpr int MaxTcpPort = 65535;
// Each client holds a descriptor; beyond this a server would run short of them.
inline constexpr int MaxTcpClientsLimit = 1000;

} // namespace tembrel

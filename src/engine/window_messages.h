#pragma once
// The private window messages between a port's threads and its window, by their numbers.

namespace tembrel {

inline constexpr int WM_USER_BASE = 0x0400;
inline constexpr int UM_APPLY_SETTINGS = WM_USER_BASE + 101; // 1125
inline constexpr int UM_RECORD_ARRIVED = WM_USER_BASE + 102; // 1126
inline constexpr int UM_SEND_NEXT = WM_USER_BASE + 103;      // 1127
inline constexpr int UM_PORT_STOPPED = WM_USER_BASE + 104;   // 1128
// A serial port's device vanished (PortEngine::lineLostError tells why) / is open again.
inline constexpr int UM_LINE_LOST = WM_USER_BASE + 110;     // 1134
inline constexpr int UM_LINE_RESTORED = WM_USER_BASE + 111; // 1135
// The count of PortEngine::WatchArrivals is reached.
inline constexpr int UM_ARRIVALS_COUNTED = WM_USER_BASE + 112; // 1136
// A TCP port's connections changed (PortEngine::Connections() tells how).
inline constexpr int UM_CONNECTION_CHANGED = WM_USER_BASE + 113; // 1137
inline constexpr int UM_QUICK_SEND = 1327;

} // namespace tembrel

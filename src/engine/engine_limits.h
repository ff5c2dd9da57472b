#pragma once
// The engine's fixed sizes and paces, each in one place: a faster display path or a larger
// queue is a change here, not a hunt through the workers.

#include <chrono>
#include <cstddef>

namespace tembrel {

inline constexpr std::size_t MaxPayload = 1600;      // bytes in one record
inline constexpr std::size_t MaxHexPayload = MaxPayload / 2;
inline constexpr std::size_t QueueCapacity = 5;      // records in one RecordQueue
inline constexpr std::size_t StoredMessageCount = 4; // send records 0..3
inline constexpr std::size_t QuickSendSlot = 4;      // send record of the quick-send bar
inline constexpr std::size_t SendRecordCount = StoredMessageCount + 1;

inline constexpr std::chrono::milliseconds DisplayPumpPace{20};
inline constexpr int ReceiveTimeoutSeconds = 1;
inline constexpr int SendTimeoutSeconds = 10000;
inline constexpr std::chrono::milliseconds SerialPassPause{2};
inline constexpr int ContinuationPasses = 10; // data within this many passes joins the last line
inline constexpr int MinimumSendIntervalMs = 1;

} // namespace tembrel

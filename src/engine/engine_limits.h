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

// The pump's one pace: a message per pace, or with every message shown one batch per pace
// (the window shows them at its own, slower, frame clock).
inline constexpr std::chrono::milliseconds DisplayPumpPace{20};
// An idle pump sleeps until a record comes, its worker ends or every message is to be shown;
// it looks at the stop this often only as a safety net.
inline constexpr std::chrono::milliseconds DisplayPumpIdleCheck{1000};
// With every message shown, the batches go through a buffer of this size.
inline constexpr std::size_t ShowAllBufferBytes = 16u << 20;
// The most text one batch hands the window: each batch stays a short piece of work for it, so
// it keeps answering the user however fast messages come; what the buffer then cannot hold is
// dropped, and counted.
inline constexpr std::size_t ShowAllBatchBytes = 64u << 10;
// A receive port that has gone quiet after data asks the kernel once, after this long, for the
// drops that no datagram reported; an idle port then waits for data or its wake alone.
inline constexpr std::chrono::milliseconds ReceiveQuietCheck{1000};
// A receive socket's buffer: room for a burst of small datagrams while the worker is
// briefly not scheduled (the kernel doubles it for its bookkeeping).
inline constexpr int ReceiveBufferBytes = 1 << 20;
inline constexpr int SendTimeoutSeconds = 10000;
// Serial data that comes within this gap of the data before it joins that message; a longer
// quiet time ends the message. A piece is handed on once it is this old or full.
inline constexpr std::chrono::milliseconds SerialContinuationGap{20};
// The serial worker looks at its stop and settings flags at least this often, whatever the
// line does (it is woken at once by ClosePort, ApplySettings and SendStep).
inline constexpr std::chrono::milliseconds SerialPollSlice{100};
// How often a port whose device vanished tries to open it again.
inline constexpr std::chrono::milliseconds SerialReopenInterval{500};
inline constexpr int MinimumSendIntervalMs = 1;

} // namespace tembrel

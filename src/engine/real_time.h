#pragma once
// The wall-clock time of an event as records carry it: µs since the epoch.

#include <chrono>
#include <cstdint>

namespace tembrel {

inline std::int64_t RealTimeMicros()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

} // namespace tembrel

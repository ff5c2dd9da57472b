#pragma once
// Watches the sequence numbers of received messages: the highest number seen and which of the
// 64 before it have come tell a gap (lost) from a number seen again (duplicate) from one that
// comes after a higher one (reordered: it was counted lost, and no longer is). Numbers wrap at
// the field's width; a step of half the range or more counts as going back. Worker thread.

#include <cstdint>

namespace tembrel {

class SequenceCheck {
public:
    // What one number changed. `lost` is negative when a number counted lost came late.
    struct Change {
        std::int64_t lost = 0;
        bool duplicate = false;
        bool reordered = false;
        bool operator==(const Change&) const = default;
    };

    explicit SequenceCheck(int widthBytes) : bits_(8 * widthBytes) {}
    Change Observe(std::uint32_t number);

private:
    static constexpr int Window = 64;
    int bits_;
    bool started_ = false;
    std::int64_t first_ = 0;   // unwrapped, as the first number was seen
    std::int64_t highest_ = 0; // unwrapped
    std::uint64_t seen_ = 0;   // bit i: highest_ - i has come
};

} // namespace tembrel

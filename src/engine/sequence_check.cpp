/*
 * Works in unwrapped 64-bit numbers and judges each number by its signed step from highest_.
 */
#include "engine/sequence_check.h"

namespace tembrel {

SequenceCheck::Change SequenceCheck::Observe(std::uint32_t number)
{
    Change change;
    if (!started_) {
        started_ = true;
        first_ = highest_ = number;
        seen_ = 1;
        return change;
    }
    const std::int64_t range = std::int64_t{1} << bits_;
    // With one byte (range 256) and highest 250, number 3 gives step 9, a gain with 8 lost. Number
    // 240 gives 246, which becomes -10, ten back.
    std::int64_t step = (static_cast<std::int64_t>(number) - highest_) % range;
    if (step < 0)
        step += range;
    if (step >= range / 2)
        step -= range;

    if (step > 0) {
        change.lost = step - 1;
        // A shift of 64 or more is undefined, so a jump that wide restarts the window with only
        // the new highest.
        seen_ = step >= Window ? 1 : (seen_ << step) | 1;
        highest_ += step;
    } else if (step == 0) {
        change.duplicate = true;
    } else {
        const std::int64_t age = -step;
        const std::int64_t unwrapped = highest_ + step;
        if (age < Window && unwrapped >= first_) {
            const std::uint64_t bit = std::uint64_t{1} << age;
            if (seen_ & bit) {
                change.duplicate = true;
            } else {
                seen_ |= bit;
                change.reordered = true;
                change.lost = -1;
            }
        } else {
            // Too old to tell, or from before the first: late, and never counted lost.
            change.reordered = true;
        }
    }
    return change;
}

} // namespace tembrel

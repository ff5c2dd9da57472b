#include "engine/port_engine.h"
#include "engine/window_messages.h"
#include "engine/workers.h"

#include <chrono>
#include <thread>

namespace tembrel {

void DisplayPump(PortEngine& engine)
{
    using Clock = std::chrono::steady_clock;
    MessageRecord record;
    auto next = Clock::now();
    do {
        if (engine.displayQueue.Pop(record)) {
            PortCounters::Add(engine.Counters().shown);
            engine.FormatRecord(record);
        }
        // A fixed pace, never a burst: after a late pass the next one waits a full pace.
        const auto now = Clock::now();
        next += DisplayPumpPace;
        if (next <= now)
            next = now + DisplayPumpPace;
        std::this_thread::sleep_until(next);
    } while (engine.stopped.load() == 0);
    // The worker has ended: what it left in the queue will never be shown.
    while (engine.displayQueue.Pop(record))
        PortCounters::Add(engine.Counters().droppedDisplay);
    engine.Window().PostMessage(UM_PORT_STOPPED);
}

} // namespace tembrel

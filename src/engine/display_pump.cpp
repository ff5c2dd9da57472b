#include "engine/cycle_timer.h"
#include "engine/port_engine.h"
#include "engine/window_messages.h"
#include "engine/workers.h"

#include <chrono>
#include <thread>

namespace tembrel {

void DisplayPump(PortEngine& engine)
{
    MessageRecord record;
    CycleClock::time_point next = CycleClock::now();
    do {
        if (engine.ShowingAll()) {
            // Every message: all that waits, one batch per pace.
            engine.ShowWaiting();
            next = NextTickDue(next, CycleClock::now(), DisplayPumpPace);
            std::this_thread::sleep_until(next);
        } else if (engine.displayQueue.Pop(record)) {
            if (!IsConnectionEvent(record.type))
                PortCounters::Add(engine.Counters().shown);
            engine.FormatRecord(record);
            // A fixed pace, never a burst: after a late pass the next one waits a full pace.
            next = NextTickDue(next, CycleClock::now(), DisplayPumpPace);
            std::this_thread::sleep_until(next);
        } else {
            // Nothing to show: sleep until a record comes or the worker ends.
            engine.displayQueue.WaitForRecord(DisplayPumpIdleCheck);
        }
    } while (engine.stopped.load() == 0);
    // The worker has ended. What it took in while every message was asked for is still
    // shown, all of it (the buffer is bounded); what waits for the paced display never will be.
    while (engine.ShowAllBuffered())
        engine.ShowWaiting();
    engine.DropWaiting();
    engine.Window().PostMessage(UM_PORT_STOPPED);
}

} // namespace tembrel

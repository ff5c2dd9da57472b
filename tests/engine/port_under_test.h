#pragma once
// A port engine with a recording window, and the test playing its user-interface thread:
// Serve() hands UM_SEND_NEXT to SendStep and notes counted records, lost and restored lines
// and the stop message.

#include "engine/port_engine.h"
#include "engine/window_messages.h"
#include "fixtures/wait_until.h"
#include "recording_window.h"

#include <chrono>
#include <string>

namespace tembrel::test {

class PortUnderTest {
public:
    explicit PortUnderTest(PortKind kind, std::uint32_t localAddress = 0x7F000001)
        : engine(kind, window, localAddress)
    {
    }

    void Start(const PortSettings& settings, const SerialLineSettings& line = {})
    {
        engine.ApplySettings(true, settings, line);
    }

    void Serve()
    {
        for (const int message : window.TakePosted()) {
            if (message == UM_SEND_NEXT)
                engine.SendStep();
            else if (message == UM_RECORD_ARRIVED)
                ++counted;
            else if (message == UM_PORT_STOPPED)
                stoppedMessage = true;
            else if (message == UM_LINE_LOST)
                ++linesLost;
            else if (message == UM_LINE_RESTORED)
                ++linesRestored;
        }
    }

    template <class Condition>
    bool ServeUntil(Condition condition, std::chrono::milliseconds limit = std::chrono::seconds(5))
    {
        return WaitUntil([&] {
            Serve();
            return condition();
        }, limit);
    }

    bool TextContains(const std::string& part) { return ServeUntil([&] { return window.Text().find(part) != std::string::npos; }); }
    bool WaitStopped() { return ServeUntil([&] { return stoppedMessage; }, std::chrono::seconds(10)); }
    bool Close()
    {
        engine.ClosePort();
        return WaitStopped();
    }

    RecordingWindow window; // declared first: the engine uses it until it is destroyed
    PortEngine engine;
    long counted = 0;
    bool stoppedMessage = false;
    int linesLost = 0;
    int linesRestored = 0;
};

} // namespace tembrel::test

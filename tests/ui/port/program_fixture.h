#pragma once
// A test on the program's real main window, started as at launch, with the steps most tests
// take on it: opening a port through the new-port flow and closing it. Ports still open at
// the end are closed, with any late failure box answered so the close never waits for a user.

#include "res/command_ids.h"
#include "ui/port/child_frame.h"
#include "ui/port/port_test_support.h"
#include "ui/port/tembrel_view.h"
#include "ui/shell/main_frame.h"
#include "ui/shell/tembrel_app.h"

#include <QApplication>
#include <gtest/gtest.h>

namespace tembrel::test {

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(app.InitInstance());
        frame = app.MainFrame();
        QApplication::setActiveWindow(frame);
    }
    void TearDown() override
    {
        if (frame != nullptr && frame->portCount > 0) {
            DialogScript answers;
            frame->close();
        }
    }

    // Runs the new-port flow with the dialogs `script` answers; the new port, or null.
    CChildFrame* NewPort(DialogScript& script)
    {
        const int before = frame->portCount;
        frame->Route(ID_FILE_NEW);
        EXPECT_TRUE(script.Done());
        if (frame->portCount != before + 1)
            return nullptr;
        return frame->ActivePort();
    }
    CChildFrame* NewReceivePort(int port)
    {
        DialogScript script;
        script.Then(ChooseKind(PortKind::UdpReceive)).Then(AcceptReceive(port));
        return NewPort(script);
    }
    // Closes `port` the way its close command does; true once its window has gone.
    bool ClosePort(CChildFrame* port)
    {
        const int before = frame->portCount;
        frame->ActivatePort(port);
        frame->Route(ID_PORT_CLOSE);
        return ProcessUntil([&] { return frame->portCount == before - 1; });
    }

    CTembrelApp app;
    CMainFrame* frame = nullptr;
};

} // namespace tembrel::test

#pragma once
// A test on the program's real main window, started as at launch. Ports still open at the end
// are closed, with any late failure box answered so the close never waits for a user.

#include "ui/port/port_test_support.h"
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

    CTembrelApp app;
    CMainFrame* frame = nullptr;
};

} // namespace tembrel::test

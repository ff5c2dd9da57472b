#pragma once
// A main window shaped like the program's: menu bar, main toolbar, status bar and an MDI area
// for the port windows, shown at a known normal placement.

#include <QAction>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QMdiArea>
#include <QMenuBar>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>

#include <functional>
#include <gtest/gtest.h>

namespace tembrel::test {

inline constexpr QRect kNormalPlacement{60, 50, 500, 360};

struct MainWindowFixture {
    MainWindowFixture()
    {
        window.setCentralWidget(ports);
        window.menuBar()->addMenu("查看(&V)")->addAction(fullScreenCommand);
        toolBar = window.addToolBar("main");
        toolBar->addAction(fullScreenCommand);
        window.statusBar()->showMessage("就绪");
        window.setGeometry(kNormalPlacement);
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            ADD_FAILURE() << "the main window was never exposed";
    }

    QMainWindow window;
    QMdiArea* ports = new QMdiArea;
    QAction* fullScreenCommand = new QAction("全屏\tF11", &window);
    QToolBar* toolBar = nullptr;
};

// Processes events until `condition` holds (true) or a few seconds have passed (false).
inline bool WaitFor(const std::function<bool()>& condition)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > 5000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QTest::qWait(5);
    }
    return true;
}

} // namespace tembrel::test

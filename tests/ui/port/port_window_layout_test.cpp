// How port windows lie in the main window and how their bars lay out: new windows open inside
// the port area, and the quick-send bar and the separated send pane show every control whole,
// at the size a window opens with and at its minimum size.
#include "ui/port/program_fixture.h"

#include "fixtures/pty_pair.h"
#include "res/command_ids.h"
#include "res/dialog_templates.h"
#include "ui/controls/icon_button.h"
#include "ui/port/child_frame.h"
#include "ui/port/quick_send_dialog.h"
#include "ui/port/separated_send_dialog.h"
#include "ui/port/tembrel_view.h"
#include "ui/shell/main_frame.h"
#include "ui/shell/tembrel_app.h"

#include <QCheckBox>
#include <QDockWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QStatusBar>
#include <QToolBar>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace tembrel;
using namespace tembrel::test;

namespace {

// Formats a rectangle as "x,y wxh" for failure messages; for example, QRect(10, 20, 300, 200)
// becomes "10,20 300x200".
std::string Describe(const QRect& r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
}

// A widget's place in `frame`'s coordinates.
QRect PlaceIn(const QWidget* frame, const QWidget* widget)
{
    // The origin is mapped into `frame` and the size is kept, so the result can be compared with
    // other rectangles from the same frame. QWidget::mapTo expects `frame` to be an ancestor of
    // `widget`.
    return QRect(widget->mapTo(frame, QPoint(0, 0)), widget->size());
}

class PortWindowLayoutTest : public ProgramTest {
protected:
    // Opens a port the way a user does: "新建", the kind, the settings dialog.
    CChildFrame* Open(PortKind kind, const DialogScript::Step& settings)
    {
        // If the port count did not grow by exactly one, a cancelled or failed dialog run returns
        // null rather than whatever port was already active.
        const int before = frame->portCount;
        // The script is built before Route because Route opens the dialogs that it answers in
        // order: first the kind, then the settings.
        DialogScript script;
        script.Then(ChooseKind(kind)).Then(settings);
        frame->Route(ID_FILE_NEW);
        if (frame->portCount != before + 1)
            return nullptr;
        ProcessUntil([] { return false; }, 50); // the layouts settle
        return frame->ActivePort();
    }
    // Each receive port gets its own port number from FreeAdvisedUdpPort, so repeated calls do not
    // collide.
    CChildFrame* OpenReceive() { return Open(PortKind::UdpReceive, AcceptReceive(FreeAdvisedUdpPort())); }
    // Every send port targets the fixture's own loopback socket, so nothing leaves the machine.
    CChildFrame* OpenSend() { return Open(PortKind::UdpSend, AcceptSend(LoopbackSend(target.LocalPort(), SendMode::SingleStep))); }
    CChildFrame* OpenSerial(PortKind kind, const std::string& device)
    {
        PortSettings settings = SingleStepSerialPort();
        settings.portKind = kind;
        // Serial1 takes line settings 0 and Serial2 takes line settings 1.
        SerialLineSettings line = SerialLineSettings::ForLine(kind == PortKind::Serial1 ? 0 : 1);
        line.devicePath = device;
        return Open(kind, AcceptSend(settings, line));
    }

    // This is a member so that it outlives every send port that addresses it.
    LoopbackUdpSocket target;
};

// --- new port windows --------------------------------------------------------------------

struct MainWindowSize {
    const char* name;
    QSize size;
};

// The same placement check runs once for each main window size listed below.
class NewPortWindowPlacement : public PortWindowLayoutTest, public ::testing::WithParamInterface<MainWindowSize> {};

TEST_P(NewPortWindowPlacement, EveryNewPortWindowLiesWhollyInsideThePortArea)
{
    frame->resize(GetParam().size);
    // The resize may take effect after a delay, so the test waits up to 1000 ms for the size to
    // match before opening ports.
    ProcessUntil([&] { return frame->size() == GetParam().size; }, 1000);
    // Each serial kind needs its own device, and both pairs stay alive until the test ends.
    PtyPair line1;
    PtyPair line2;
    // Seven ports of mixed kinds are opened. Repeating kinds makes later windows be placed after
    // several others already exist.
    std::vector<CChildFrame*> ports;
    ports.push_back(OpenReceive());
    ports.push_back(OpenSend());
    ports.push_back(OpenSerial(PortKind::Serial1, line1.first()));
    ports.push_back(OpenReceive());
    ports.push_back(OpenSend());
    ports.push_back(OpenSerial(PortKind::Serial2, line2.first()));
    ports.push_back(OpenReceive());
    // Sub-windows are children of the viewport, so their geometry is in the same coordinates as
    // this rectangle, whose origin is 0,0.
    const QRect area = frame->MdiArea()->viewport()->rect();
    for (std::size_t i = 0; i < ports.size(); ++i) {
        // An assertion stops the test at the first null port, because the lines after it
        // dereference the port.
        ASSERT_NE(ports[i], nullptr) << "port " << i;
        const QMdiSubWindow* sub = ports[i]->SubWindow();
        EXPECT_TRUE(area.contains(sub->geometry()))
            << "port " << i << " at " << Describe(sub->geometry()) << " in " << Describe(area);
        EXPECT_GE(sub->width(), sub->minimumSizeHint().width()) << "port " << i;
        EXPECT_GE(sub->height(), sub->minimumSizeHint().height()) << "port " << i;
        // Each title bar stays in sight: no window opens right on top of the one before.
        if (i > 0) {
            // Only the immediately preceding window is compared.
            EXPECT_NE(sub->pos(), ports[i - 1]->SubWindow()->pos()) << "port " << i;
        }
    }
}

// The lambda names each instance after its size: Small, Medium or Large.
INSTANTIATE_TEST_SUITE_P(MainWindowSizes, NewPortWindowPlacement,
                         ::testing::Values(MainWindowSize{"Small", {640, 560}}, MainWindowSize{"Medium", {800, 600}},
                                           MainWindowSize{"Large", {1280, 900}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PortWindowLayoutTest, APortWindowOpensInsideAnAreaSmallerThanItsUsualShare)
{
    // The first window takes the whole area when two thirds of it would be below its minimum.
    CChildFrame* probe = OpenSend();
    ASSERT_NE(probe, nullptr);
    // Opening a send port first measures the smallest size a port window accepts.
    const QSize minimum = probe->SubWindow()->minimumSizeHint();
    // This is everything in the main window around the port area: menus, toolbars, status bar and
    // frame.
    const QSize chrome = frame->size() - frame->MdiArea()->viewport()->size();
    // This leaves a port area of 1.25 times the minimum. For example, a 400x300 minimum gives a
    // 500x375 area, and two thirds of 500 is 333, which is below 400.
    frame->resize(minimum + chrome + QSize(minimum.width() / 4, minimum.height() / 4));
    ProcessUntil([] { return false; }, 100);
    CChildFrame* next = OpenSerial(PortKind::Serial1, PtyPair().first());
    ASSERT_NE(next, nullptr);
    const QRect area = frame->MdiArea()->viewport()->rect();
    EXPECT_TRUE(area.contains(next->SubWindow()->geometry()))
        << Describe(next->SubWindow()->geometry()) << " in " << Describe(area);
}

// --- the bars inside a port window ------------------------------------------------------

// Rectangles (in the port window) of what must be seen whole: `what` names each.
struct Part {
    // This label is printed in failure messages.
    std::string what;
    // This rectangle is in the reference widget's coordinates.
    QRect place;
    QSize needed; // the smallest size that shows it whole
};

// The quick-send bar's controls, placed in `reference` (an ancestor of the bar).
std::vector<Part> QuickSendControls(const CChildFrame* port, const QWidget* reference)
{
    const CQuickSendDlg* bar = port->QuickSendDlg();
    std::vector<Part> parts;
    const auto add = [&](const char* what, const QWidget* widget, QSize needed) {
        parts.push_back({what, PlaceIn(reference, widget), needed});
    };
    const TemplateForm& form = bar->Form();
    // The edit: two lines of a few characters, as a quick message needs.
    const QPlainTextEdit* edit = bar->TextEdit();
    // The frame is drawn on both sides, so its width counts twice.
    const int frame = 2 * edit->frameWidth();
    // With an average character width of 7, a line spacing of 16 and a frame width of 1, the edit
    // needs 8*7+2 = 58 by 2*16+2 = 34.
    add("edit", edit, QSize(8 * edit->fontMetrics().averageCharWidth() + frame, 2 * edit->fontMetrics().lineSpacing() + frame));
    // The four option controls are looked up by id in the bar's form, and each needs at least its
    // own size hint.
    for (const auto& [what, id] : {std::pair{"ASCII", ids::IDC_QUICK_SEND_ASCII}, {"16进制", ids::IDC_QUICK_SEND_HEX},
                                   {"立即发送", ids::IDC_QUICK_SEND_NOW}, {"回车发送有效", ids::IDC_QUICK_SEND_ON_ENTER}})
        add(what, form.Control(id), form.Control(id)->sizeHint());
    return parts;
}

void ExpectLaidOutWhole(const CChildFrame* port, const std::string& when)
{
    // The trace tells which window size a failure comes from.
    SCOPED_TRACE(when);
    const QRect window = port->rect();
    // The controls are placed in port coordinates so they can be compared directly with the bar
    // and the status bar.
    std::vector<Part> parts = QuickSendControls(port, port);
    const QRect bar = PlaceIn(port, port->QuickSendDlg());
    const QRect status = PlaceIn(port, port->StatusBar());
    EXPECT_TRUE(port->StatusBar()->isVisible());
    EXPECT_TRUE(window.contains(status)) << "status bar " << Describe(status) << " in " << Describe(window);
    EXPECT_TRUE(window.contains(bar)) << "quick-send bar " << Describe(bar) << " in " << Describe(window);
    for (const Part& part : parts) {
        EXPECT_TRUE(bar.contains(part.place)) << part.what << " " << Describe(part.place) << " outside the bar";
        EXPECT_GE(part.place.width(), part.needed.width()) << part.what << " clipped";
        EXPECT_GE(part.place.height(), part.needed.height()) << part.what << " clipped";
        EXPECT_FALSE(part.place.intersects(status)) << part.what << " over the status bar";
    }
    // Each unordered pair is checked once, since b always starts after a.
    for (std::size_t a = 0; a < parts.size(); ++a)
        for (std::size_t b = a + 1; b < parts.size(); ++b)
            EXPECT_FALSE(parts[a].place.intersects(parts[b].place)) << parts[a].what << " over " << parts[b].what;

    // The port's own panes: the display, the bars and the status bar side by side, none hidden.
    std::vector<Part> panes{{"display", PlaceIn(port, &port->View()), port->View().minimumSizeHint()},
                            {"quick-send bar", PlaceIn(port, port->QuickSendBar()), port->QuickSendBar()->minimumSizeHint()},
                            {"status bar", status, port->StatusBar()->minimumSizeHint()}};
    // The separated pane counts only when it is shown; it is hidden on UDP ports.
    if (port->SeparatedBar()->isVisible()) {
        const QPlainTextEdit* pane = port->SeparatedDlg()->TextEdit();
        panes.push_back({"separated bar", PlaceIn(port, port->SeparatedBar()), port->SeparatedBar()->minimumSizeHint()});
        // The place is the edit's, while the required size is the whole separated dialog's
        // minimum.
        panes.push_back({"separated text", PlaceIn(port, pane), port->SeparatedDlg()->minimumSizeHint()});
    }
    for (const Part& pane : panes) {
        EXPECT_TRUE(window.contains(pane.place)) << pane.what << " " << Describe(pane.place);
        EXPECT_GE(pane.place.width(), pane.needed.width()) << pane.what << " squeezed";
        EXPECT_GE(pane.place.height(), pane.needed.height()) << pane.what << " squeezed";
    }
    for (std::size_t a = 0; a < panes.size(); ++a)
        for (std::size_t b = a + 1; b < panes.size(); ++b) {
            // Only the pair of the two separated entries is skipped; every other pair must still
            // not overlap.
            if (panes[a].what.starts_with("separated") && panes[b].what.starts_with("separated"))
                continue; // the text lies inside its bar
            EXPECT_FALSE(panes[a].place.intersects(panes[b].place)) << panes[a].what << " over " << panes[b].what;
        }
}

struct BarCase {
    const char* name;
    PortKind kind;
};

class BarLayout : public PortWindowLayoutTest, public ::testing::WithParamInterface<BarCase> {};

TEST_P(BarLayout, NothingOverlapsOrClipsAtTheOpeningSizeAndAtTheMinimum)
{
    PtyPair line;
    // A UDP send port needs no device, so `line` goes unused in that case.
    CChildFrame* port = GetParam().kind == PortKind::UdpSend ? OpenSend() : OpenSerial(GetParam().kind, line.first());
    ASSERT_NE(port, nullptr);
    // Without a visible bar the layout checks would measure hidden widgets.
    ASSERT_TRUE(port->QuickSendBar()->isVisible());
    ExpectLaidOutWhole(port, "as opened");

    QMdiSubWindow* sub = port->SubWindow();
    sub->resize(sub->minimumSizeHint());
    ProcessUntil([] { return false; }, 100);
    // This confirms the window really reached its minimum, so the second check is made at that
    // size and not at a larger one.
    ASSERT_EQ(sub->size(), sub->minimumSizeHint());
    ExpectLaidOutWhole(port, "at the minimum size");

    // A floating bar lays out the same way on its own.
    port->QuickSendBar()->setFloating(true);
    ProcessUntil([] { return false; }, 100);
    ASSERT_TRUE(port->QuickSendBar()->isFloating());
    // Once the bar floats, the controls are placed relative to the bar's own dialog, and they are
    // compared with its rectangle, whose origin is 0,0.
    const QRect bar = port->QuickSendDlg()->rect();
    for (const Part& part : QuickSendControls(port, port->QuickSendDlg()))
        EXPECT_TRUE(bar.contains(part.place)) << part.what << " " << Describe(part.place) << " outside the floating bar " << Describe(bar);
}

INSTANTIATE_TEST_SUITE_P(SendingKinds, BarLayout,
                         ::testing::Values(BarCase{"UdpSend", PortKind::UdpSend}, BarCase{"Serial1", PortKind::Serial1},
                                           BarCase{"Serial2", PortKind::Serial2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PortWindowLayoutTest, TheSeparatedPaneWritesInTheDisplaysFont)
{
    PtyPair line;
    CChildFrame* port = OpenSerial(PortKind::Serial1, line.first());
    ASSERT_NE(port, nullptr);
    const QPlainTextEdit* pane = port->SeparatedDlg()->TextEdit();
    EXPECT_EQ(pane->font(), port->View().font());
    // Equal fonts should give equal line heights. This checks the height the pane actually lays
    // out with.
    EXPECT_EQ(pane->fontMetrics().height(), port->View().fontMetrics().height());
}

} // namespace

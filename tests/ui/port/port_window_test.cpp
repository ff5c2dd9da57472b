// The port windows through the real main window: each kind created by the new-port flow,
// traffic shown and counted, pause, clear, save, close.
#include "ui/port/program_fixture.h"

#include "engine/engine_limits.h"
#include "engine/window_messages.h"
#include "fixtures/descriptors.h"
#include "fixtures/pty_pair.h"
#include "res/resource_access.h"
#include "res/string_table.h"
#include "res/command_ids.h"
#include "ui/controls/gbk_text.h"
#include "ui/controls/icon_button.h"
#include "ui/dialogs/display_page.h"
#include "ui/dialogs/display_settings_dialog.h"
#include "ui/port/child_frame.h"
#include "ui/port/line_loss_notice.h"
#include "ui/port/port_session.h"
#include "ui/port/progress_bar.h"
#include "ui/port/separated_send_dialog.h"
#include "ui/port/tembrel_doc.h"
#include "ui/port/tembrel_view.h"
#include "ui/port/traffic_panes.h"
#include "ui/shell/main_frame.h"
#include "ui/shell/tembrel_app.h"

#include <QCheckBox>
#include <QDockWidget>
#include <QFile>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QToolBar>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <atomic>
#include <chrono>
#include <thread>
#include <utility>

using namespace tembrel;
using namespace tembrel::test;

namespace {

QString CountText(CChildFrame* port) { return port->CountPane()->text(); }

// The worker binds its socket on its own thread: probe until a datagram is counted, then
// start from an empty display.
bool WaitListening(CChildFrame* port, UdpSocket& sender, int udpPort)
{
    const bool counted = ProcessUntil([&] {
        sender.SendTo("probe", udpPort);
        return ProcessUntil([&] { return port->messageCount > 0; }, 50);
    });
    // Let the probes still on their way arrive, then clear them away.
    ProcessUntil([] { return false; }, 200);
    port->Host().ActivatePort(port);
    port->OnCommand(ID_DISPLAY_CLEAR);
    return counted;
}

// Reads the far end `fd` of a line into `received` while events run, until it holds `count`
// bytes; false when they did not come.
bool ReadWhileProcessing(int fd, std::size_t count, std::string& received)
{
    return ProcessUntil([&] {
        char buffer[64];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0)
            received.append(buffer, static_cast<std::size_t>(n));
        return received.size() >= count;
    });
}

class PortWindowTest : public ProgramTest {
protected:
    // A receive port on a free port (`udpPort`) that has counted `sender`'s probes, its
    // display emptied again; null when it did not come up.
    CChildFrame* ListeningReceivePort(UdpSocket& sender)
    {
        udpPort = FreeAdvisedUdpPort();
        CChildFrame* port = NewReceivePort(udpPort);
        return port != nullptr && WaitListening(port, sender, udpPort) ? port : nullptr;
    }

    int udpPort = 0;
};

TEST_F(PortWindowTest, ReceivePortShowsCountsPausesClearsSavesAndCloses)
{
    udpPort = FreeAdvisedUdpPort();
    CChildFrame* port = NewReceivePort(udpPort);
    ASSERT_NE(port, nullptr);
    EXPECT_EQ(frame->CountPane()->text(), "1");
    EXPECT_EQ(port->SubWindow()->windowTitle(),
              QStringLiteral("以太网UDP报文接收端口-接收端口号 %1 未加入组播组").arg(udpPort));
    EXPECT_TRUE(port->QuickSendBar()->isHidden());
    EXPECT_TRUE(port->SeparatedBar()->isHidden());

    LoopbackUdpSocket sender;
    ASSERT_TRUE(WaitListening(port, sender, udpPort));
    for (const char* payload : {"AB", "C", "\x01\xff"})
        sender.SendTo(payload, udpPort);
    ASSERT_TRUE(ProcessUntil([&] { return CountText(port) == "3"; }));
    ASSERT_TRUE(ProcessUntil([&] { return port->View().DisplayText() == "\n41 42 \n43 \n01 ff "; }));
    EXPECT_EQ(port->View().DisplayLength(), 2 + 6 + 2 + 3 + 2 + 6);

    // Paused: still counted, never shown.
    frame->Route(ID_DISPLAY_PAUSE);
    EXPECT_TRUE(port->ToolBarAction(ID_DISPLAY_PAUSE)->isChecked());
    sender.SendTo("D", udpPort);
    ASSERT_TRUE(ProcessUntil([&] { return CountText(port) == "4"; }));
    EXPECT_EQ(port->View().DisplayText(), "\n41 42 \n43 \n01 ff ");

    // Clear empties the display and the count, paused or not.
    frame->Route(ID_DISPLAY_CLEAR);
    EXPECT_EQ(CountText(port), "0");
    EXPECT_EQ(port->View().DisplayText(), "");
    EXPECT_EQ(port->View().DisplayLength(), 0);

    frame->Route(ID_DISPLAY_PAUSE);
    EXPECT_FALSE(port->ToolBarAction(ID_DISPLAY_PAUSE)->isChecked());
    sender.SendTo("AB", udpPort);
    ASSERT_TRUE(ProcessUntil([&] { return port->View().DisplayText() == "\n41 42 "; }));

    // Save: the first time asks for a name; the file holds the display byte for byte.
    QTemporaryDir dir;
    const QString path = dir.filePath("display.txt");
    {
        DialogScript script;
        script.Then(ChooseFile(path));
        frame->Route(ID_FILE_SAVE);
        EXPECT_TRUE(script.Done());
    }
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly)) << port->Document().PathName().toStdString();
    EXPECT_EQ(saved.readAll(), QByteArray("\r\n41 42 "));
    saved.close();
    EXPECT_EQ(port->Document().PathName(), path);

    // Later saves write the same file without asking.
    sender.SendTo("C", udpPort);
    ASSERT_TRUE(ProcessUntil([&] { return port->View().DisplayText() == "\n41 42 \n43 "; }));
    frame->Route(ID_FILE_SAVE);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), QByteArray("\r\n41 42 \r\n43 "));

    // Closing asks nothing and takes the count down.
    ASSERT_TRUE(ClosePort(port));
    EXPECT_EQ(frame->CountPane()->text(), "0");
    EXPECT_TRUE(frame->MdiArea()->subWindowList().isEmpty());
}

// The figures in a traffic pane's text or tooltip, in order.
std::vector<std::uint64_t> Figures(const QString& text)
{
    std::vector<std::uint64_t> figures;
    for (const QRegularExpressionMatch& match : QRegularExpression(QStringLiteral("\\d+")).globalMatch(text))
        figures.push_back(match.captured().toULongLong());
    return figures;
}

// A receive port's tooltip figures: received, sent, shown, not shown, lost, and the losses:
// oversize, kernel, recording; then recorded; then what its checks and replies found.
enum TipFigure {
    TipReceived, TipSent, TipShown, TipUnshown, TipLost, TipOversize, TipKernel, TipCapture, TipRecorded,
    TipBadChecksum, TipSeqLost, TipSeqDup, TipSeqReordered, TipAutoReplies, TipAutoRepliesDropped,
    TipFigures
};

bool ShowsAlarm(const QLabel* pane)
{
    return pane->palette().color(QPalette::WindowText) != pane->parentWidget()->palette().color(QPalette::WindowText);
}

// A burst far faster than the display's pace: its short queue takes a few and the display
// skips the rest. Nothing is lost, and the status bar says so: "未显示" counts the skipped
// messages, "丢失" stays 0 and black.
TEST_F(PortWindowTest, ReceivePortThatSamplesABurstShowsWhatItSkippedAndLosesNothing)
{
    LoopbackUdpSocket sender;
    CChildFrame* port = ListeningReceivePort(sender);
    ASSERT_NE(port, nullptr);
    const QLabel* received = port->TrafficPanes()->TrafficPane();
    const QLabel* unshown = port->TrafficPanes()->UnshownPane();
    const QLabel* lost = port->TrafficPanes()->LostPane();
    const auto tip = [&] {
        std::vector<std::uint64_t> figures = Figures(received->toolTip());
        figures.resize(TipFigures);
        return figures;
    };
    const PortCounters& counters = port->Session().Engine().Counters();
    const std::uint64_t probes = counters.Read().received;

    // In slices the worker takes in at once, so that the kernel's buffer never fills; the
    // display still gets them far faster than it shows them.
    constexpr int Burst = 200;
    constexpr int Slice = 25;
    for (int i = 0; i < Burst; i += Slice) {
        for (int j = i; j < i + Slice; ++j)
            sender.SendTo(std::to_string(j), udpPort);
        ASSERT_TRUE(ProcessUntil([&] { return counters.Read().received >= probes + i + Slice; }));
    }
    // Every received message is shown or skipped once the display has caught up.
    ASSERT_TRUE(ProcessUntil(
        [&] {
            const std::vector<std::uint64_t> t = tip();
            return t[TipReceived] == probes + Burst && t[TipReceived] == t[TipShown] + t[TipUnshown] + t[TipOversize];
        },
        30000))
        << received->toolTip().toStdString();

    const PortCounts counts = counters.Read();
    ASSERT_EQ(counts.droppedKernel, 0u) << "the slices were meant to keep the kernel's buffer from filling";
    EXPECT_GT(counts.droppedDisplay, 0u);
    EXPECT_EQ(counts.sent, 0u);
    EXPECT_EQ(received->text(), QStringLiteral("收到 %1").arg(counts.received));
    EXPECT_EQ(unshown->text(), QStringLiteral("未显示 %1").arg(counts.droppedDisplay));
    EXPECT_EQ(lost->text(), QStringLiteral("丢失 0"));
    EXPECT_FALSE(ShowsAlarm(lost));
    EXPECT_FALSE(ShowsAlarm(unshown));
    const QString breakdown = QStringLiteral("收到 %1\n发出 0\n显示 %2\n未显示 %3（显示只是取样，报文未丢失）\n丢失 0\n"
                                             "\u3000超长截断 0\n\u3000内核接收缓冲区溢出 0\n\u3000记录未能写入 0\n记录 0\n"
                                             "校验错 0\n序号丢失 0\n序号重复 0\n序号乱序 0\n自动应答 0\n自动应答来不及发出 0")
                                  .arg(counts.received)
                                  .arg(counts.shown)
                                  .arg(counts.droppedDisplay);
    for (const QLabel* pane : {received, unshown, lost})
        EXPECT_EQ(pane->toolTip(), breakdown);
    // The four panes of old are still there, the traffic panes after them.
    EXPECT_LT(port->CountPane()->x(), port->LimitPane()->x());
    EXPECT_LT(port->LimitPane()->x(), received->x());
    EXPECT_LT(received->x(), unshown->x());
    EXPECT_LT(unshown->x(), lost->x());
    ASSERT_TRUE(ClosePort(port));
}

// A datagram longer than the port takes is cut: lost for real, and "丢失" turns red.
TEST_F(PortWindowTest, ReceivePortThatCutsAnOversizeDatagramShowsTheLossInRed)
{
    LoopbackUdpSocket sender;
    CChildFrame* port = ListeningReceivePort(sender);
    ASSERT_NE(port, nullptr);
    const QLabel* lost = port->TrafficPanes()->LostPane();
    EXPECT_FALSE(ShowsAlarm(lost));

    sender.SendTo(std::string(2000, 'x'), udpPort);
    ASSERT_TRUE(ProcessUntil([&] { return lost->text() == QStringLiteral("丢失 1"); })) << lost->text().toStdString();
    EXPECT_TRUE(ShowsAlarm(lost));
    const std::vector<std::uint64_t> tip = Figures(lost->toolTip());
    ASSERT_EQ(tip.size(), static_cast<std::size_t>(TipFigures)) << lost->toolTip().toStdString();
    EXPECT_EQ(tip[TipLost], 1u);
    EXPECT_EQ(tip[TipOversize], 1u);
    EXPECT_EQ(port->TrafficPanes()->UnshownPane()->text(), QStringLiteral("未显示 %1").arg(tip[TipUnshown]));
    ASSERT_TRUE(ClosePort(port));
}

// With every message shown, a burst far faster than the display's pace arrives whole: each
// datagram on a line of its own, in order, stamped with its arrival time to the millisecond.
TEST_F(PortWindowTest, ReceivePortShowingEveryMessageShowsAWholeBurstInOrder)
{
    LoopbackUdpSocket sender;
    CChildFrame* port = ListeningReceivePort(sender);
    ASSERT_NE(port, nullptr);
    {
        DialogScript script;
        script.Then([](QWidget* widget) {
            auto* dialog = qobject_cast<CDisplaySettingsDlg*>(widget);
            if (dialog == nullptr)
                throw std::runtime_error("expected the display settings dialog");
            for (int id : {ids::IDC_SHOW_ALL_MESSAGES, ids::IDC_SHOW_TIME})
                dialog->displayPage()->Get<QCheckBox>(id)->setChecked(true);
            dialog->displayPage()->Get<QRadioButton>(ids::IDC_FORMAT_ASCII)->setChecked(true);
            dialog->Get<CIconButton>(ids::IDOK)->click();
        });
        frame->Route(ID_DISPLAY_SETTINGS);
        ASSERT_TRUE(script.Done());
    }
    const PortCounters& counters = port->Session().Engine().Counters();
    const PortCounts before = counters.Read();

    constexpr int Burst = 500;
    for (int i = 0; i < Burst; ++i)
        sender.SendTo("m" + std::to_string(i), udpPort);
    ASSERT_TRUE(ProcessUntil([&] { return CountText(port) == QString::number(Burst); }, 30000)) << CountText(port).toStdString();

    const PortCounts after = counters.Read();
    EXPECT_EQ(after.received - before.received, static_cast<std::uint64_t>(Burst));
    EXPECT_EQ(after.shown - before.shown, static_cast<std::uint64_t>(Burst));
    EXPECT_EQ(after.droppedDisplay, before.droppedDisplay);
    const QStringList lines = port->View().DisplayText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), Burst);
    const QRegularExpression stamped(QStringLiteral(R"(^\(time:\d\d/\d\d/\d\d,\d\d:\d\d:\d\d\.\d{3}\)m(\d+)$)"));
    for (int i = 0; i < Burst; ++i) {
        const QRegularExpressionMatch match = stamped.match(lines[i]);
        ASSERT_TRUE(match.hasMatch()) << lines[i].toStdString();
        EXPECT_EQ(match.captured(1).toInt(), i);
    }
    ASSERT_TRUE(ClosePort(port));
}

TEST_F(PortWindowTest, SendPortDeliversSingleStepsAndCycles)
{
    LoopbackUdpSocket target;
    DialogScript script;
    script.Then(ChooseKind(PortKind::UdpSend)).Then(AcceptSend(LoopbackSend(target.LocalPort(), SendMode::SingleStep)));
    CChildFrame* port = NewPort(script);
    ASSERT_NE(port, nullptr);
    // Never send anywhere but here.
    ASSERT_EQ(port->SubWindow()->windowTitle(),
              QStringLiteral("以太网UDP报文发送端口-目的端口号%1 目的IP地址 127.0.0.1").arg(target.LocalPort()));
    EXPECT_FALSE(port->QuickSendBar()->isHidden());
    EXPECT_TRUE(port->SeparatedBar()->isHidden());

    frame->Route(ID_PORT_SEND);
    const auto first = ReceiveProcessingEvents(target);
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(*first, std::string("\x00\x11\x22\x33\x44", 5));
    ASSERT_TRUE(ProcessUntil([&] { return CountText(port) == "1"; }));
    ASSERT_TRUE(ProcessUntil([&] { return port->View().DisplayText() == "\n00 11 22 33 44 "; }));
    // A send port counts what it sent.
    ASSERT_TRUE(ProcessUntil([&] { return port->TrafficPanes()->TrafficPane()->text() == "发出 1"; }));
    EXPECT_EQ(port->TrafficPanes()->LostPane()->text(), "丢失 0");
    EXPECT_FALSE(port->ToolBarAction(ID_PORT_SEND)->isChecked());

    // F4 to cyclic sending every 20 ms; the command starts and stops the cycle.
    {
        DialogScript settings;
        settings.Then(AcceptSend(LoopbackSend(target.LocalPort(), SendMode::Cyclic, 20)));
        frame->Route(ID_PORT_SETTINGS);
        EXPECT_TRUE(settings.Done());
    }
    ProcessUntil([] { return false; }, 50); // UM_APPLY_SETTINGS
    frame->Route(ID_PORT_SEND);
    EXPECT_TRUE(port->ToolBarAction(ID_PORT_SEND)->isChecked());
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(ReceiveProcessingEvents(target).has_value());
    frame->Route(ID_PORT_SEND);
    EXPECT_FALSE(port->ToolBarAction(ID_PORT_SEND)->isChecked());

    ASSERT_TRUE(ClosePort(port));
}

TEST_F(PortWindowTest, ReceivePortHasSendDisabledAndUnchecked)
{
    CChildFrame* port = NewReceivePort(FreeAdvisedUdpPort());
    ASSERT_NE(port, nullptr);
    frame->Route(ID_PORT_SEND);
    frame->UpdateCommands();
    EXPECT_FALSE(port->ToolBarAction(ID_PORT_SEND)->isEnabled());
    EXPECT_FALSE(port->ToolBarAction(ID_PORT_SEND)->isChecked());
    EXPECT_FALSE(port->ToolBarAction(ID_VIEW_SEPARATED)->isEnabled());
    ASSERT_TRUE(ClosePort(port));
}

TEST_F(PortWindowTest, SerialPortOverPtyPairSeparatesSentMessages)
{
    // Pseudo-terminals test the data path, not line settings.
    PtyPair pair;
    const SerialLineSettings line = SerialLineOn(pair.first());
    const PortSettings settings = SingleStepSerialPort();
    DialogScript script;
    script.Then(ChooseKind(PortKind::Serial1)).Then(AcceptSend(settings, line));
    CChildFrame* port = NewPort(script);
    ASSERT_NE(port, nullptr);
    EXPECT_TRUE(app.IsSerialLineInUse(0));
    // The caption names the line's device after the port.
    EXPECT_EQ(port->SubWindow()->windowTitle(),
              "串口收发COM1 " + QString::fromStdString(pair.first()) + " 波特率 9600 校验方式 无校验");
    EXPECT_FALSE(port->SeparatedBar()->isHidden());
    EXPECT_FALSE(port->QuickSendBar()->isHidden());

    const int peer = ::open(pair.second().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(peer, 0);
    termios raw{};
    ::tcgetattr(peer, &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(peer, TCSANOW, &raw);

    // The line is open once the first send arrives.
    frame->Route(ID_PORT_SEND);
    std::string received;
    ASSERT_TRUE(ReadWhileProcessing(peer, 5, received));
    EXPECT_EQ(received, std::string("\x00\x11\x22\x33\x44", 5));
    ASSERT_EQ(::write(peer, "xyz", 3), 3);
    ASSERT_TRUE(ProcessUntil([&] { return port->View().DisplayText() == "\n<78 79 7a "; }))
        << port->View().DisplayText().toStdString();
    EXPECT_TRUE(ProcessUntil([&] { return CountText(port) == "2"; })); // the sent message counts too

    // Sent messages go to the separated display only.
    auto* separated = port->SeparatedDlg();
    ASSERT_TRUE(ProcessUntil([&] { return separated->TextEdit()->toPlainText() == "\n>00 11 22 33 44 "; }));
    EXPECT_EQ(port->View().DisplayText(), "\n<78 79 7a ");

    ::close(peer);
    ASSERT_TRUE(ClosePort(port));
    EXPECT_FALSE(app.IsSerialLineInUse(0));
}

// The serial line's notices of a lost device that are open now.
QList<QMessageBox*> LineLostNotices()
{
    QList<QMessageBox*> notices;
    const QString lost = ResourceString(ids::IDS_SERIAL_LINE_LOST);
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(widget); box != nullptr && box->isVisible() &&
                                                             box->text().contains(lost))
            notices << box;
    return notices;
}

TEST_F(PortWindowTest, SerialPortWhoseDeviceVanishesShowsItAndReconnects)
{
    const std::string base = "/tmp/tembrel-window-loss-" + std::to_string(::getpid());
    PtyPair pair(base + "-port", base + "-far");
    const SerialLineSettings line = SerialLineOn(pair.first());
    DialogScript script;
    script.Then(ChooseKind(PortKind::Serial1)).Then(AcceptSend(SingleStepSerialPort(), line));
    CChildFrame* port = NewPort(script);
    ASSERT_NE(port, nullptr);
    const QString caption = port->SubWindow()->windowTitle();
    const QString portName = "串口收发COM1 " + QString::fromStdString(pair.first());
    EXPECT_TRUE(caption.startsWith(portName + " 波特率 ")) << caption.toStdString();
    auto* separated = port->SeparatedDlg()->TextEdit();
    ASSERT_TRUE(ProcessUntil([&] { return DescriptorOf(pair.first()) >= 0; }));

    pair.kill();
    ASSERT_TRUE(ProcessUntil([&] { return port->IsLineLost(); }));
    EXPECT_EQ(port->SubWindow()->windowTitle(), caption + ResourceString(ids::IDS_CAPTION_DISCONNECTED));
    ASSERT_EQ(LineLostNotices().size(), 1);
    EXPECT_TRUE(LineLostNotices().front()->text().contains(QString::fromLocal8Bit(std::strerror(EIO))))
        << LineLostNotices().front()->text().toStdString();
    EXPECT_TRUE(LineLostNotices().front()->text().startsWith(portName + "\n")) << "names the port and its device";
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "the notice holds nobody up";

    // Sends while the device is gone are not shown as sent.
    frame->Route(ID_PORT_SEND);
    frame->Route(ID_PORT_SEND);

    pair.restart();
    ASSERT_TRUE(ProcessUntil([&] { return !port->IsLineLost(); }, 10000));
    EXPECT_EQ(port->SubWindow()->windowTitle(), caption);
    EXPECT_TRUE(LineLostNotices().empty()) << "the box no longer says the line is lost";
    QPointer<QMessageBox> notice = port->LineNotice()->Box();
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->text(), portName + "\n" + ResourceString(ids::IDS_SERIAL_LINE_RESTORED));
    EXPECT_EQ(separated->toPlainText(), "");

    // The line works again.
    const int peer = ::open(pair.second().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(peer, 0);
    frame->Route(ID_PORT_SEND);
    std::string received;
    ASSERT_TRUE(ReadWhileProcessing(peer, 5, received));
    EXPECT_EQ(received, std::string("\x00\x11\x22\x33\x44", 5)) << "only the send made after the return";
    EXPECT_TRUE(ProcessUntil([&] { return separated->toPlainText() == "\n>00 11 22 33 44 "; }));
    ::close(peer);

    // Lost again while the box still says it is back: the same box says it is lost.
    ASSERT_FALSE(notice.isNull());
    pair.kill();
    ASSERT_TRUE(ProcessUntil([&] { return port->IsLineLost(); }));
    ASSERT_EQ(LineLostNotices().size(), 1) << "one box per port";
    EXPECT_EQ(LineLostNotices().front(), notice.data());
    pair.restart();
    ASSERT_TRUE(ProcessUntil([&] { return !port->IsLineLost(); }, 10000));
    // Back: it closes by itself a few seconds later.
    EXPECT_TRUE(ProcessUntil([&] { return notice.isNull() || !notice->isVisible(); },
                             static_cast<int>(std::chrono::milliseconds(CLineLossNotice::RestoredShownFor).count()) + 5000));
    ASSERT_TRUE(ClosePort(port));
}

TEST_F(PortWindowTest, SerialLineHeldByAnotherProgramSaysSo)
{
    PtyPair pair;
    const int holder = ::open(pair.first().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
    DialogScript script;
    script.Then(ChooseKind(PortKind::Serial1)).Then(AcceptSend(SingleStepSerialPort(), SerialLineOn(pair.first())));
    NewPort(script);
    ASSERT_TRUE(ProcessUntil([&] { return !script.messages.isEmpty() && frame->portCount == 0; }));
    EXPECT_EQ(script.messages.front(), ResourceString(ids::IDS_SERIAL_OPEN_FAILED) + "\n(" +
                                           ResourceString(ids::IDS_SERIAL_LINE_BUSY) + ")");
    ::close(holder);
}

TEST_F(PortWindowTest, TwoPortsKeepSeparateCounts)
{
    const int portA = FreeAdvisedUdpPort();
    CChildFrame* a = NewReceivePort(portA);
    const int portB = FreeAdvisedUdpPort();
    CChildFrame* b = NewReceivePort(portB);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(frame->CountPane()->text(), "2");
    LoopbackUdpSocket sender;
    ASSERT_TRUE(WaitListening(a, sender, portA));
    ASSERT_TRUE(WaitListening(b, sender, portB));
    for (int i = 0; i < 2; ++i)
        sender.SendTo("a", portA);
    for (int i = 0; i < 4; ++i)
        sender.SendTo("b", portB);
    ASSERT_TRUE(ProcessUntil([&] { return CountText(a) == "2" && CountText(b) == "4"; }));
    EXPECT_EQ(a->View().DisplayText(), "\n61 \n61 ");
    EXPECT_EQ(b->View().DisplayText(), "\n62 \n62 \n62 \n62 ");
}

// The display length counts GBK bytes and each line break as CR LF, appends not yet flushed
// to the widget included.
TEST_F(PortWindowTest, DisplayLengthCountsGbkBytesAndPendingAppends)
{
    CChildFrame* port = NewReceivePort(FreeAdvisedUdpPort());
    ASSERT_NE(port, nullptr);
    CTembrelView& view = port->View();
    view.SetDisplayText(QStringLiteral("\r\n中A"));
    EXPECT_EQ(view.DisplayLength(), 2 + 2 + 1);

    const QByteArray gbk = ToGbk(QStringLiteral("\r\n文"));
    bool done = false;
    std::thread pump([&] {
        port->Session().AppendText(std::string_view(gbk.constData(), static_cast<std::size_t>(gbk.size())));
        done = true;
    });
    ASSERT_TRUE(ProcessUntil([&] { return done; }));
    pump.join();
    EXPECT_EQ(view.DisplayLength(), 5 + 4);
    EXPECT_EQ(view.DisplayText(), QStringLiteral("\n中A\n文"));

    // A user's edit is counted too.
    view.appendPlainText(QStringLiteral("xy"));
    EXPECT_EQ(view.DisplayLength(), 9 + 2 + 2);
}

// The pump's text waits in the session for the window's next frame, so a busy port costs
// the window a pass per frame; a flood that fills the hold waits for the window instead of
// piling up; a clear takes what came before it with it; and nothing overtakes.
TEST_F(PortWindowTest, PumpTextIsHeldForTheFrameAndAFullHoldWaitsForTheWindow)
{
    CChildFrame* port = NewReceivePort(FreeAdvisedUdpPort());
    ASSERT_NE(port, nullptr);
    CPortSession& session = port->Session();
    CTembrelView& view = port->View();
    view.ClearDisplay();
    int handedOver = 0;
    QObject::connect(&session, &CPortSession::textArrived, &view, [&] { ++handedOver; });
    // Appends `text` from a pump thread, with the window idle for up to 5 s first, or running
    // at once; true when the append returned while the window was idle.
    const auto appendFromPump = [&](const std::string& text, bool windowIdle) {
        std::atomic<bool> done{false};
        std::thread pump([&] {
            session.AppendText(text);
            done.store(true);
        });
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(windowIdle ? 5 : 0);
        while (!done.load() && std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const bool alone = done.load();
        while (!done.load()) // the pump waits for the window
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        pump.join();
        return alone;
    };

    EXPECT_TRUE(appendFromPump("\r\nheld", true));
    EXPECT_EQ(handedOver, 0);
    ASSERT_TRUE(ProcessUntil([&] { return handedOver == 1; }));
    EXPECT_EQ(view.DisplayText(), QStringLiteral("\nheld"));

    // A show-all batch's worth returns only once the window has it.
    const std::string flood = "\r\n" + std::string(ShowAllBatchBytes, 'f');
    appendFromPump(flood, false);
    EXPECT_EQ(handedOver, 2);
    EXPECT_EQ(view.DisplayLength(), 2 + 4 + static_cast<qint64>(flood.size()));

    EXPECT_TRUE(appendFromPump("\r\nbefore the clear", true));
    view.ClearDisplay();
    EXPECT_EQ(handedOver, 3);
    EXPECT_EQ(view.DisplayText(), QString());

    // What the pump adds while the window takes a batch comes after that batch, even when the
    // count's handler measures the display in between (the port window's does).
    bool pumpMeanwhile = true;
    QObject::connect(&session, &CPortSession::messagesArrived, &view, [&] {
        if (std::exchange(pumpMeanwhile, false)) {
            session.AppendText("\r\nlater");
            view.DisplayLength();
        }
    });
    std::thread pump([&] {
        session.RecordsArrived(1);
        session.AppendText("\r\nfirst");
    });
    pump.join();
    ASSERT_TRUE(ProcessUntil([&] { return view.DisplayText().contains(QStringLiteral("later")); }));
    EXPECT_EQ(view.DisplayText(), QStringLiteral("\nfirst\nlater"));
}

struct GaugeCase {
    const char* name;
    int displayBytes;   // display length while counting
    int counts;         // messages counted
    int batch;          // counted together (a shown-all frame), else one by one
    int expectedGauge;
    const char* expectedCount;
    bool displayEmptied;
};

class GaugeTest : public PortWindowTest, public ::testing::WithParamInterface<GaugeCase> {};

TEST_P(GaugeTest, CountsStepTheGaugeAndKeepTheLimit)
{
    const GaugeCase& c = GetParam();
    CChildFrame* port = NewReceivePort(FreeAdvisedUdpPort());
    ASSERT_NE(port, nullptr);
    port->View().SetDisplayText(QString(c.displayBytes, QLatin1Char('x')));
    for (int i = 0; i < c.counts; i += c.batch)
        port->CountMessages(c.batch);
    EXPECT_EQ(port->BufferGauge()->value(), c.expectedGauge);
    // The pane shows the count at the next display frame.
    EXPECT_TRUE(ProcessUntil([&] { return CountText(port) == c.expectedCount; })) << CountText(port).toStdString();
    EXPECT_EQ(port->View().DisplayLength() == 0, c.displayEmptied);
}

INSTANTIATE_TEST_SUITE_P(
    Limit, GaugeTest,
    ::testing::Values(GaugeCase{"FortyNineLeaveTheGaugeEmpty", 1000, 49, 1, 0, "49", false},
                      GaugeCase{"FiftiethSetsItToTheLength", 1000, 50, 1, 1000, "50", false},
                      GaugeCase{"AtTheLimitNothingIsEmptied", 65535, 1, 1, 0, "1", false},
                      GaugeCase{"OverTheLimitTheNextCountEmpties", 65536, 1, 1, 0, "0", true},
                      GaugeCase{"ABatchBelowFiftyLeavesTheGaugeEmpty", 1000, 49, 49, 0, "49", false},
                      GaugeCase{"ABatchPastFiftySetsItToTheLength", 1000, 120, 120, 1000, "120", false},
                      GaugeCase{"OverTheLimitABatchEmptiesOnce", 65536, 300, 300, 0, "0", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PortWindowTest, UnlimitedBufferKeepsTheDisplayAndLimitingAgainEmptiesIt)
{
    CChildFrame* port = NewReceivePort(FreeAdvisedUdpPort());
    ASSERT_NE(port, nullptr);
    port->SetBufferUnlimited();
    EXPECT_EQ(port->LimitPane()->text(), QStringLiteral("不限缓存"));
    EXPECT_EQ(port->BufferGauge()->value(), 65535);
    port->View().SetDisplayText(QString(70000, QLatin1Char('x')));
    for (int i = 0; i < 60; ++i)
        port->CountMessages(1);
    EXPECT_TRUE(ProcessUntil([&] { return CountText(port) == "60"; }));
    EXPECT_EQ(port->View().DisplayLength(), 70000);

    port->SetBufferLimited();
    EXPECT_EQ(port->LimitPane()->text(), QStringLiteral("限制缓存"));
    EXPECT_EQ(port->BufferGauge()->value(), 0);
    port->CountMessages(1);
    EXPECT_EQ(CountText(port), "0");
    EXPECT_EQ(port->View().DisplayLength(), 0);
}

// The reason the system itself gives for creating `path`, or nothing when it can be created.
std::optional<QString> SystemReasonForCreating(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd >= 0) {
        ::close(fd);
        ::unlink(QFile::encodeName(path).constData());
        return std::nullopt;
    }
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Places no save can go, even for root: a folder that does not exist, a "folder" that is a
// plain file, and a file system that takes no new files.
TEST_F(PortWindowTest, SaveThatFailsSaysWhyAndChangesNothing)
{
    CChildFrame* port = NewReceivePort(FreeAdvisedUdpPort());
    ASSERT_NE(port, nullptr);
    port->View().SetDisplayText(QStringLiteral("\r\nkeep"));
    QTemporaryDir dir;
    QFile notAFolder(dir.filePath("plain"));
    ASSERT_TRUE(notAFolder.open(QIODevice::WriteOnly));
    notAFolder.close();
    const QString targets[] = {dir.filePath("missing/inside.txt"), dir.filePath("plain/inside.txt"),
                               QStringLiteral("/sys/tembrel-save-test.txt")};
    for (const QString& target : targets) {
        SCOPED_TRACE(target.toStdString());
        const std::optional<QString> reason = SystemReasonForCreating(target);
        ASSERT_TRUE(reason.has_value()) << "the system lets this test create the file";
        DialogScript script;
        script.Then(ChooseFile(target));
        frame->Route(ID_FILE_SAVE);
        ASSERT_TRUE(ProcessUntil([&] { return !script.messages.isEmpty(); }));
        const QString message = script.messages.constFirst();
        EXPECT_TRUE(message.contains(target)) << message.toStdString();
        EXPECT_TRUE(message.contains(*reason)) << message.toStdString() << " lacks " << reason->toStdString();
        EXPECT_TRUE(port->Document().PathName().isEmpty());
        EXPECT_EQ(port->View().DisplayText(), QStringLiteral("\nkeep"));
    }
}

} // namespace

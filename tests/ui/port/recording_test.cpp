// Recording a port's traffic from its window: the command asks for a file and its form, the
// file holds every datagram of a burst, the status bar shows the recording and what goes
// wrong with it, and a file that cannot be created changes nothing.
#include "ui/port/program_fixture.h"

#include "fixtures/capture_files.h"
#include "res/command_ids.h"
#include "res/resource_access.h"
#include "res/string_table.h"
#include "ui/port/child_frame.h"
#include "ui/port/port_session.h"
#include "ui/port/tembrel_view.h"
#include "ui/port/traffic_panes.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

using namespace tembrel;
using namespace tembrel::test;

namespace {

const QString PcapngFilter = QStringLiteral("pcapng 文件 (*.pcapng)");
const QString TextLogFilter = QStringLiteral("文本记录 (*.txt *.log)");

// The payloads of a burst: each names its place.
std::vector<std::string> Burst(int count)
{
    std::vector<std::string> payloads;
    for (int i = 0; i < count; ++i)
        payloads.push_back("#" + std::to_string(i) + std::string(static_cast<std::size_t>(i % 7), 'x'));
    return payloads;
}

// Bytes as the display's hexadecimal format shows them.
std::string DisplayHex(const std::string& bytes)
{
    std::string text;
    for (const unsigned char byte : bytes) {
        text += TsharkHex(std::string(1, static_cast<char>(byte)));
        text += ' ';
    }
    return text;
}

// Answers the file dialog's question whether to replace a file that exists: yes.
void Replace(QWidget* widget)
{
    auto* box = qobject_cast<QMessageBox*>(widget);
    if (box == nullptr || box->button(QMessageBox::Yes) == nullptr)
        throw std::runtime_error("expected the question whether to replace the file");
    box->button(QMessageBox::Yes)->click();
}

class RecordingTest : public ProgramTest {
protected:
    // A receive port on a free port that is ready to take datagrams (nothing sent to it yet).
    CChildFrame* ListeningReceivePort()
    {
        udpPort = FreeAdvisedUdpPort();
        CChildFrame* port = NewReceivePort(udpPort);
        if (port == nullptr || !ProcessUntil([&] { return UdpPortBound(static_cast<std::uint16_t>(udpPort)); }))
            return nullptr;
        return port;
    }
    // Runs the command on `port`, answering its file dialog with `name` in `filter`, and
    // the question about replacing it when the file exists.
    void RecordCommand(CChildFrame* port, const QString& name = {}, const QString& filter = {})
    {
        frame->ActivatePort(port);
        DialogScript script;
        if (!name.isEmpty())
            script.Then(ChooseFile(name, filter));
        if (QFileInfo::exists(name))
            script.Then(Replace);
        frame->Route(ID_PORT_RECORD);
        EXPECT_TRUE(script.Done());
        messages = script.messages;
    }
    bool Recording(CChildFrame* port) const
    {
        return port->ToolBarAction(ID_PORT_RECORD)->isChecked() && port->Session().Recording().Running();
    }
    PortCounts Counts(CChildFrame* port) const { return port->Session().Engine().Counters().Read(); }

    // A name in the test's folder for the disk that is always full (a link to /dev/full).
    QString FullDisk(const QString& name)
    {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(QFile::link(QStringLiteral("/dev/full"), path));
        return path;
    }

    int udpPort = 0;
    QTemporaryDir dir;
    QStringList messages;
};

struct FormCase {
    const char* name;
    const char* typed;    // the name typed into the dialog
    const char* filter;   // the kind chosen in the dialog
    const char* written;  // the file that must come of it
    bool pcapng;
};

class RecordingForms : public RecordingTest, public ::testing::WithParamInterface<FormCase> {};

// A bounded burst from a test socket while the port records, then the command again to stop:
// the file holds every datagram of the burst, in order, and nothing sent after the stop.
TEST_P(RecordingForms, TheFileHoldsEveryDatagramOfTheBurstInTheChosenForm)
{
    const FormCase& c = GetParam();
    CChildFrame* port = ListeningReceivePort();
    ASSERT_NE(port, nullptr);
    RecordCommand(port, dir.filePath(QString::fromUtf8(c.typed)), QString::fromUtf8(c.filter));
    ASSERT_TRUE(Recording(port));
    const QString path = dir.filePath(QString::fromUtf8(c.written));
    ASSERT_TRUE(QFileInfo::exists(path)) << path.toStdString();

    LoopbackUdpSocket sender;
    const std::vector<std::string> burst = Burst(50);
    for (const std::string& payload : burst)
        sender.SendTo(payload, static_cast<std::uint16_t>(udpPort));
    ASSERT_TRUE(ProcessUntil([&] { return Counts(port).captured == burst.size(); }, 20000));
    RecordCommand(port);
    EXPECT_FALSE(Recording(port));
    sender.SendTo("after the stop", static_cast<std::uint16_t>(udpPort));
    ASSERT_TRUE(ProcessUntil([&] { return Counts(port).received == burst.size() + 1; }));
    const PortCounts counts = Counts(port);
    EXPECT_EQ(counts.droppedCapture, 0u);
    EXPECT_EQ(counts.droppedKernel, 0u) << "a lost datagram would spoil the exact count below";

    const std::string file = QFile::encodeName(path).toStdString();
    if (c.pcapng) {
        const auto rows = TsharkFields(file, {"udp.srcport", "udp.dstport", "udp.payload"});
        ASSERT_EQ(rows.size(), burst.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            SCOPED_TRACE("packet " + std::to_string(i));
            ASSERT_EQ(rows[i].size(), 3u);
            EXPECT_EQ(rows[i][0], std::to_string(sender.LocalPort()));
            EXPECT_EQ(rows[i][1], std::to_string(udpPort));
            EXPECT_EQ(rows[i][2], TsharkHex(burst[i]));
        }
    } else {
        const QString log = QString::fromLatin1(QByteArray::fromStdString(FileBytes(file)));
        const QStringList lines = log.split(QStringLiteral("\r\n"));
        ASSERT_EQ(lines.size(), static_cast<qsizetype>(burst.size() + 1)) << log.toStdString();
        EXPECT_TRUE(lines.back().isEmpty()) << "every line ends with CR LF";
        const QRegularExpression stamp(QStringLiteral(R"(^\(time:\d\d/\d\d/\d\d,\d\d:\d\d:\d\d\.\d{3}\))"));
        for (std::size_t i = 0; i < burst.size(); ++i) {
            SCOPED_TRACE("line " + std::to_string(i));
            const QString& line = lines[static_cast<qsizetype>(i)];
            EXPECT_FALSE(line.contains(QLatin1Char('\n')));
            const QRegularExpressionMatch match = stamp.match(line);
            ASSERT_TRUE(match.hasMatch()) << line.toStdString();
            EXPECT_EQ(line.mid(match.capturedLength()).toStdString(), DisplayHex(burst[i]));
        }
    }
    ASSERT_TRUE(ClosePort(port));
}

INSTANTIATE_TEST_SUITE_P(
    Forms, RecordingForms,
    ::testing::Values(FormCase{"pcapng_suffix_added", "burst", "pcapng 文件 (*.pcapng)", "burst.pcapng", true},
                      FormCase{"text_log_suffix_added", "burst", "文本记录 (*.txt *.log)", "burst.txt", false},
                      FormCase{"suffix_decides", "burst.log", "pcapng 文件 (*.pcapng)", "burst.log", false}),
    [](const auto& info) { return std::string(info.param.name); });

struct PaneCase {
    const char* name;
    bool toDevFull; // every write fails: the disk is full
};

class RecordingPane : public RecordingTest, public ::testing::WithParamInterface<PaneCase> {};

// While a recording runs, a pane after the traffic panes says so, with the file in its
// tooltip; a recording that cannot write says that instead. Stopped, the pane goes.
TEST_P(RecordingPane, ShowsTheRunningRecordingAndAFailingWrite)
{
    const PaneCase& c = GetParam();
    CChildFrame* port = ListeningReceivePort();
    ASSERT_NE(port, nullptr);
    const QLabel* pane = port->TrafficPanes()->RecordingPane();
    EXPECT_TRUE(pane->isHidden());

    const QString path = c.toDevFull ? FullDisk(QStringLiteral("full.txt")) : dir.filePath(QStringLiteral("pane.txt"));
    RecordCommand(port, path, TextLogFilter);
    ASSERT_TRUE(Recording(port));
    EXPECT_TRUE(pane->isVisible());
    EXPECT_EQ(pane->text(), QStringLiteral("记录中 0"));
    EXPECT_EQ(pane->toolTip(), QStringLiteral("正在记录到 %1").arg(QDir::toNativeSeparators(path)));
    EXPECT_LT(port->TrafficPanes()->LostPane()->x(), pane->x());

    LoopbackUdpSocket sender;
    for (const char* payload : {"one", "two", "three"})
        sender.SendTo(payload, static_cast<std::uint16_t>(udpPort));
    if (c.toDevFull) {
        ASSERT_TRUE(ProcessUntil([&] { return pane->text() == QStringLiteral("记录失败"); }));
        EXPECT_EQ(pane->toolTip(), QStringLiteral("正在记录到 %1\n写入失败：%2")
                                       .arg(QDir::toNativeSeparators(path), QString::fromLocal8Bit(std::strerror(ENOSPC))));
        EXPECT_NE(pane->palette().color(QPalette::WindowText), port->StatusBar()->palette().color(QPalette::WindowText));
        // The losses count in the port's lost figure too.
        ASSERT_TRUE(ProcessUntil([&] { return Counts(port).droppedCapture == 3; }));
        ASSERT_TRUE(ProcessUntil([&] {
            return port->TrafficPanes()->LostPane()->text() == QStringLiteral("丢失 %1").arg(Counts(port).Lost());
        }));
    } else {
        ASSERT_TRUE(ProcessUntil([&] { return pane->text() == QStringLiteral("记录中 3"); }));
        EXPECT_EQ(pane->palette().color(QPalette::WindowText), port->StatusBar()->palette().color(QPalette::WindowText));
    }

    RecordCommand(port);
    EXPECT_FALSE(Recording(port));
    EXPECT_TRUE(pane->isHidden());
    ASSERT_TRUE(ClosePort(port));
}

INSTANTIATE_TEST_SUITE_P(Outcomes, RecordingPane,
                         ::testing::Values(PaneCase{"writing", false}, PaneCase{"disk_full", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Whether every pane of `port`'s status bar shows whole: none reaches past the bar's end or
// into its neighbour, and none is narrower than its text.
::testing::AssertionResult NoPaneCut(CChildFrame* port)
{
    const QStatusBar* bar = port->StatusBar();
    int right = 0;
    const CTrafficPanes* traffic = port->TrafficPanes();
    for (const QLabel* pane : {port->CountPane(), port->LimitPane(), traffic->TrafficPane(), traffic->UnshownPane(),
                               traffic->LostPane(), traffic->RecordingPane()}) {
        if (pane->isHidden())
            continue;
        const QString name = pane->text();
        if (pane->x() < right)
            return ::testing::AssertionFailure() << name.toStdString() << " overlaps the pane before it";
        // The bar itself may be wider than its window, which then cuts it.
        const int end = std::min(bar->width(), bar->mapTo(port, QPoint(0, 0)).x() + port->width());
        if (pane->geometry().right() >= end)
            return ::testing::AssertionFailure() << name.toStdString() << " reaches past the window's end ("
                                                 << pane->geometry().right() << " of " << end << ")";
        if (pane->width() < pane->sizeHint().width())
            return ::testing::AssertionFailure() << name.toStdString() << " is narrower than its text";
        right = pane->geometry().right() + 1;
    }
    return ::testing::AssertionSuccess();
}

// A port window of the size it opens with in the main window of the size it starts with: the
// recording pane appears whole beside the traffic panes, and figures far larger than they
// opened for still show whole, each pane and the window growing as needed.
TEST_F(RecordingTest, NoCountIsEverCutOffAtTheDefaultSizes)
{
    CChildFrame* port = ListeningReceivePort();
    ASSERT_NE(port, nullptr);
    ASSERT_TRUE(ProcessUntil([&] { return port->StatusBar()->isVisible(); }));
    EXPECT_TRUE(NoPaneCut(port));

    RecordCommand(port, dir.filePath(QStringLiteral("panes.pcapng")), PcapngFilter);
    ASSERT_TRUE(Recording(port));
    const QLabel* pane = port->TrafficPanes()->RecordingPane();
    ASSERT_TRUE(ProcessUntil([&] { return pane->isVisible(); }));
    ProcessUntil([] { return false; }, 100); // layouts settle
    EXPECT_TRUE(NoPaneCut(port));

    PortCounters& counters = port->Session().Engine().Counters();
    PortCounters::Add(counters.received, 123'456'789'012);
    PortCounters::Add(counters.droppedDisplay, 123'456'789'000);
    PortCounters::Add(counters.droppedKernel, 98'765'432'100);
    PortCounters::Add(counters.captured, 4'000'000'000);
    PortCounters::Add(counters.droppedCapture, 5'000'000'000);
    ASSERT_TRUE(ProcessUntil([&] { return pane->text() == QStringLiteral("记录中 4000000000 丢失 5000000000"); }))
        << pane->text().toStdString();
    ProcessUntil([] { return false; }, 100);
    EXPECT_TRUE(NoPaneCut(port));
    EXPECT_EQ(port->TrafficPanes()->LostPane()->text(), QStringLiteral("丢失 103765432100"));

    RecordCommand(port);
    ASSERT_TRUE(ClosePort(port));
}

// Runs the application's event loop, as the program does, until something ends it; its exit
// status, or 99 when nothing did within the bound.
int RunEventLoop()
{
    QTimer bound;
    bound.setSingleShot(true);
    QObject::connect(&bound, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    bound.start(30000);
    return QApplication::exec();
}

struct StopSignalCase {
    const char* name;
    int signal;
};

class StopSignals : public RecordingTest, public ::testing::WithParamInterface<StopSignalCase> {};

// SIGTERM (a logout, kill) and SIGINT (Ctrl+C in the terminal) while two ports record: every
// port closes, each file holds the whole burst and reads back complete, and the program ends
// with status 0 instead of dying with its files cut off.
TEST_P(StopSignals, FinishEveryRecordingAndExitZero)
{
    struct Recorded {
        CChildFrame* port;
        int udpPort;
        QString path;
    };
    std::vector<Recorded> ports;
    for (const char* name : {"first.pcapng", "second.pcapng"}) {
        CChildFrame* port = ListeningReceivePort();
        ASSERT_NE(port, nullptr);
        ports.push_back({port, udpPort, dir.filePath(QString::fromLatin1(name))});
        RecordCommand(port, ports.back().path, PcapngFilter);
        ASSERT_TRUE(Recording(port));
    }
    LoopbackUdpSocket sender;
    const std::vector<std::string> burst = Burst(200);
    for (const Recorded& recorded : ports)
        for (const std::string& payload : burst)
            sender.SendTo(payload, static_cast<std::uint16_t>(recorded.udpPort));
    for (const Recorded& recorded : ports)
        ASSERT_TRUE(ProcessUntil([&] { return Counts(recorded.port).received == burst.size(); }, 20000));

    app.EndOnStopSignals();
    QTimer::singleShot(0, [this] { ::raise(GetParam().signal); });
    EXPECT_EQ(RunEventLoop(), 0);
    EXPECT_EQ(frame->portCount, 0);
    EXPECT_TRUE(frame->Ports().empty());

    for (const Recorded& recorded : ports) {
        SCOPED_TRACE(recorded.path.toStdString());
        const auto rows = TsharkFields(QFile::encodeName(recorded.path).toStdString(), {"udp.payload"});
        ASSERT_EQ(rows.size(), burst.size());
        EXPECT_EQ(rows.back().at(0), TsharkHex(burst.back()));
    }
}

INSTANTIATE_TEST_SUITE_P(Signals, StopSignals,
                         ::testing::Values(StopSignalCase{"SIGTERM", SIGTERM}, StopSignalCase{"SIGINT", SIGINT}),
                         [](const auto& info) { return std::string(info.param.name); });

// A stop while a dialog is open: the dialog is cancelled and returns before any port goes,
// then the ports close and the recording is complete.
TEST_F(RecordingTest, AStopSignalWhileADialogIsOpenCancelsItThenEndsInOrder)
{
    CChildFrame* port = ListeningReceivePort();
    ASSERT_NE(port, nullptr);
    const QString path = dir.filePath(QStringLiteral("dialog.pcapng"));
    RecordCommand(port, path, PcapngFilter);
    ASSERT_TRUE(Recording(port));
    LoopbackUdpSocket sender;
    sender.SendTo("before the stop", static_cast<std::uint16_t>(udpPort));
    ASSERT_TRUE(ProcessUntil([&] { return Counts(port).received == 1; }));

    app.EndOnStopSignals();
    QPointer<QWidget> openDialog;
    DialogScript script;
    script.Then([&openDialog](QWidget* dialog) {
        openDialog = dialog;
        ::raise(SIGTERM); // and leave the dialog open, as a user away from the desk would
    });
    bool dialogReturned = false;
    QTimer::singleShot(0, [&] {
        frame->Route(ID_DISPLAY_SETTINGS);
        dialogReturned = true;
        EXPECT_EQ(frame->portCount, 1) << "no port may go while its dialog's caller still runs";
    });
    EXPECT_EQ(RunEventLoop(), 0);
    EXPECT_TRUE(script.Done());
    EXPECT_TRUE(dialogReturned);
    EXPECT_TRUE(openDialog.isNull() || openDialog->isHidden());
    EXPECT_EQ(frame->portCount, 0);
    const auto rows = TsharkFields(QFile::encodeName(path).toStdString(), {"udp.payload"});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].at(0), TsharkHex("before the stop"));
}

// A file no recording can go to, even for root: the user learns why, and the port runs on
// unrecorded.
TEST_F(RecordingTest, AFileThatCannotBeCreatedSaysWhyAndRecordsNothing)
{
    CChildFrame* port = ListeningReceivePort();
    ASSERT_NE(port, nullptr);
    QFile notAFolder(dir.filePath(QStringLiteral("plain")));
    ASSERT_TRUE(notAFolder.open(QIODevice::WriteOnly));
    notAFolder.close();
    struct Target {
        QString path;
        int error;
    };
    const Target targets[] = {{dir.filePath(QStringLiteral("missing/x.pcapng")), ENOENT},
                              {dir.filePath(QStringLiteral("plain/x.pcapng")), ENOTDIR},
                              {FullDisk(QStringLiteral("full.pcapng")), ENOSPC}}; // its header does not fit
    for (const Target& target : targets) {
        SCOPED_TRACE(target.path.toStdString());
        RecordCommand(port, target.path, PcapngFilter);
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages.constFirst().contains(target.path)) << messages.constFirst().toStdString();
        EXPECT_TRUE(messages.constFirst().contains(QString::fromLocal8Bit(std::strerror(target.error))))
            << messages.constFirst().toStdString();
        EXPECT_FALSE(Recording(port));
        EXPECT_FALSE(port->ToolBarAction(ID_PORT_RECORD)->isChecked());
        EXPECT_TRUE(port->TrafficPanes()->RecordingPane()->isHidden());
    }
    EXPECT_FALSE(QFileInfo::exists(targets[0].path));

    LoopbackUdpSocket sender;
    sender.SendTo("still running", static_cast<std::uint16_t>(udpPort));
    ASSERT_TRUE(ProcessUntil([&] { return Counts(port).received == 1; }));
    EXPECT_EQ(Counts(port).captured + Counts(port).droppedCapture, 0u);
    ASSERT_TRUE(ClosePort(port));
}

} // namespace

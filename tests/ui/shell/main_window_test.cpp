// The main window: its title and panes, the closing sequence with busy ports, opening files
// into ports, the serial lines' use counts and the window commands.
#include "ui/port/program_fixture.h"

#include "fixtures/pty_pair.h"
#include "fixtures/wait_until.h"
#include "res/command_ids.h"
#include "ui/controls/gbk_text.h"
#include "ui/port/child_frame.h"
#include "ui/port/display_frames.h"
#include "ui/port/port_session.h"
#include "ui/port/tembrel_doc.h"
#include "ui/port/tembrel_view.h"
#include "ui/shell/main_frame.h"
#include "ui/shell/tembrel_app.h"

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <thread>

using namespace tembrel;
using namespace tembrel::test;

namespace {

class MainWindowTest : public ProgramTest {
protected:
    QString WriteFile(const QByteArray& bytes)
    {
        const QString path = dir.filePath(QStringLiteral("in%1.txt").arg(fileNumber++));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        return path;
    }

    QTemporaryDir dir;
    int fileNumber = 0;
};

TEST_F(MainWindowTest, StartsWithTitleAndPanesAndNoPort)
{
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("tembrel-岚栖2.5正式版"));
    EXPECT_EQ(frame->CountPane()->text(), "0");
    EXPECT_EQ(frame->MessagePane()->text(), QStringLiteral("就绪"));
    EXPECT_EQ(frame->AddressPane()->text(), frame->localIpText);
    EXPECT_TRUE(frame->MdiArea()->subWindowList().isEmpty());
    frame->UpdateCommands();
    for (int id : {ID_WINDOW_CASCADE, ID_WINDOW_TILE_HORZ, ID_WINDOW_TILE_VERT, ID_WINDOW_ARRANGE,
                   ID_VIEW_QUICK_SEND_BAR})
        EXPECT_FALSE(frame->ActionFor(id)->isEnabled()) << id;
    EXPECT_TRUE(frame->ActionFor(ID_FILE_NEW)->isEnabled());
}

TEST_F(MainWindowTest, PortWindowKeepsTheMainTitleAndTakesTheBarCommands)
{
    CChildFrame* port = NewReceivePort(FreeAdvisedUdpPort());
    ASSERT_NE(port, nullptr);
    frame->UpdateCommands();
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("tembrel-岚栖2.5正式版"));
    EXPECT_TRUE(frame->ActionFor(ID_WINDOW_CASCADE)->isEnabled());
    EXPECT_TRUE(frame->ActionFor(ID_VIEW_QUICK_SEND_BAR)->isEnabled());

    // With a port window active the toolbar command acts on its bar, not the main one.
    frame->Route(ID_VIEW_TOOLBAR);
    EXPECT_TRUE(port->ToolBar()->isHidden());
    EXPECT_FALSE(frame->MainToolBar()->isHidden());
    EXPECT_FALSE(frame->ActionFor(ID_VIEW_TOOLBAR)->isChecked());
    frame->Route(ID_VIEW_STATUS_BAR);
    EXPECT_TRUE(port->StatusBar()->isHidden());
    EXPECT_FALSE(frame->statusBar()->isHidden());
}

// Counts the frames of the window's clock.
class FrameCounter : public DisplayFrameClient {
public:
    FrameCounter() { DisplayFrames::Watch(this); }
    ~FrameCounter() { DisplayFrames::Unwatch(this); }
    void OnDisplayFrame() override { ++frames; }
    bool Passed(int count)
    {
        const int until = frames + count;
        return ProcessUntil([&] { return frames >= until; });
    }
    int frames = 0;
};

TEST_F(MainWindowTest, CommandStatesFollowAtTheFrameAndWhatDidNotChangeIsNotTouched)
{
    CChildFrame* first = NewReceivePort(FreeAdvisedUdpPort());
    CChildFrame* second = NewReceivePort(FreeAdvisedUdpPort());
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    QGuiApplication::clipboard()->clear();
    FrameCounter clock;
    ASSERT_TRUE(clock.Passed(2));

    // Idle frames: every update pass runs, and no menu item or button hears of it.
    int changes = 0;
    for (QAction* action : frame->findChildren<QAction*>())
        QObject::connect(action, &QAction::changed, action, [&changes] { ++changes; });
    ASSERT_TRUE(clock.Passed(4));
    EXPECT_EQ(changes, 0);

    // Changes that no command made reach the items at a frame: a bar hidden by its own close
    // box, text put on the clipboard by someone else.
    QAction* toolbarItem = frame->ActionFor(ID_VIEW_TOOLBAR);
    QAction* firstPaste = first->ToolBarAction(ID_EDIT_PASTE);
    QAction* secondPaste = second->ToolBarAction(ID_EDIT_PASTE);
    ASSERT_NE(firstPaste, nullptr);
    ASSERT_NE(secondPaste, nullptr);
    EXPECT_TRUE(toolbarItem->isChecked());
    EXPECT_FALSE(firstPaste->isEnabled());
    EXPECT_FALSE(secondPaste->isEnabled());
    second->ToolBar()->hide();
    QGuiApplication::clipboard()->setText(QStringLiteral("报文"));
    EXPECT_TRUE(ProcessUntil([&] { return !toolbarItem->isChecked() && secondPaste->isEnabled(); }));
    EXPECT_TRUE(firstPaste->isEnabled());
    QGuiApplication::clipboard()->clear();
    EXPECT_TRUE(ProcessUntil([&] { return !firstPaste->isEnabled() && !secondPaste->isEnabled(); }));

    // Quiet again: nothing more is touched.
    ASSERT_TRUE(clock.Passed(1));
    changes = 0;
    ASSERT_TRUE(clock.Passed(3));
    EXPECT_EQ(changes, 0);
}

TEST_F(MainWindowTest, ClosingWithThreeBusyPortsEndsThemAllAndCountsDown)
{
    LoopbackUdpSocket target;
    const int portA = FreeAdvisedUdpPort();
    const int portB = FreeAdvisedUdpPort();
    ASSERT_NE(NewReceivePort(portA), nullptr);
    ASSERT_NE(NewReceivePort(portB), nullptr);
    {
        DialogScript script;
        script.Then(ChooseKind(PortKind::UdpSend)).Then(AcceptSend(LoopbackSend(target.LocalPort(), SendMode::Cyclic, 5)));
        frame->Route(ID_FILE_NEW);
    }
    ASSERT_EQ(frame->portCount, 3);
    ASSERT_TRUE(frame->ActivePort()->SubWindow()->windowTitle().endsWith("127.0.0.1"));
    frame->Route(ID_PORT_SEND); // cycling
    ASSERT_TRUE(ReceiveProcessingEvents(target).has_value());
    // Keep the receive ports busy with traffic until the close.
    LoopbackUdpSocket sender;
    QTimer feed;
    QObject::connect(&feed, &QTimer::timeout, [&] {
        sender.SendTo("a", portA);
        sender.SendTo("b", portB);
    });
    feed.start(2);
    ProcessUntil([] { return false; }, 300);

    std::vector<int> counts;
    QObject::connect(frame, &CMainFrame::portCountChanged, [&](int count) { counts.push_back(count); });
    EXPECT_TRUE(frame->close());
    EXPECT_EQ(counts, (std::vector<int>{2, 1, 0}));
    EXPECT_EQ(frame->CountPane()->text(), "0");
    EXPECT_TRUE(frame->Ports().empty());
}

TEST_F(MainWindowTest, OpenBeforeAnyPortCreatesNone)
{
    const QString path = WriteFile("\r\nhello");
    DialogScript script;
    script.Then(ChooseFile(path));
    QTest::keyClick(frame, Qt::Key_O, Qt::ControlModifier);
    ASSERT_TRUE(ProcessUntil([&] { return !script.messages.isEmpty(); }));
    EXPECT_EQ(script.messages.constFirst(), QStringLiteral("建立空文档失败。"));
    EXPECT_EQ(frame->portCount, 0);
    EXPECT_TRUE(frame->MdiArea()->subWindowList().isEmpty());
}

TEST_F(MainWindowTest, OpenIntoANewPortOfTheLastKindAndRefuseAFileOverTheLimit)
{
    ASSERT_NE(NewReceivePort(FreeAdvisedUdpPort()), nullptr);

    QByteArray tooLarge(MaxOpenFileSize + 1, 'x');
    {
        DialogScript script;
        script.Then(ChooseFile(WriteFile(tooLarge)));
        frame->Route(ID_FILE_OPEN);
        ASSERT_TRUE(ProcessUntil([&] { return !script.messages.isEmpty(); }));
        EXPECT_EQ(script.messages.constFirst(), QStringLiteral("该文件太大，无法打开。"));
        EXPECT_EQ(frame->portCount, 1);
    }

    // GBK text in, the same bytes out.
    const QByteArray gbk = ToGbk(QStringLiteral("\r\n收到 41 42 \r\n中文"));
    const int udpPort = FreeAdvisedUdpPort();
    DialogScript script;
    script.Then(ChooseFile(WriteFile(gbk))).Then(AcceptReceive(udpPort));
    frame->Route(ID_FILE_OPEN);
    ASSERT_EQ(frame->portCount, 2);
    CChildFrame* opened = frame->ActivePort();
    EXPECT_EQ(opened->View().DisplayText(), QStringLiteral("\n收到 41 42 \n中文"));
    EXPECT_EQ(opened->View().DisplayLength(), gbk.size());
    const QString out = dir.filePath("out.txt");
    ASSERT_TRUE(opened->Document().SaveTo(out));
    QFile saved(out);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), gbk);
}

// Opens the write end of FIFO `path` once `limit` has passed without Stop(): a reader that
// blocks in open() is then freed, so that a test of it fails instead of hanging.
class FifoRescuer {
public:
    explicit FifoRescuer(const QString& path, std::chrono::milliseconds limit = std::chrono::seconds(10))
        : thread_([this, path = QFile::encodeName(path), limit] {
              if (WaitUntil([this] { return stop_.load(); }, limit))
                  return;
              while (!stop_.load()) {
                  const int fd = ::open(path.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                  if (fd >= 0) {
                      ::close(fd);
                      return;
                  }
                  WaitUntil([this] { return stop_.load(); }, std::chrono::milliseconds(10));
              }
          })
    {
    }
    ~FifoRescuer() { Stop(); }
    void Stop()
    {
        stop_.store(true);
        if (thread_.joinable())
            thread_.join();
    }

private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Only a regular file is read: a FIFO (whose open() would wait for a writer), a folder or a
// device is refused with a message that names it, and nothing waits on it.
TEST_F(MainWindowTest, ReadingRefusesWhatIsNotARegularFile)
{
    const QString fifo = dir.filePath(QStringLiteral("fifo.txt"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0) << std::strerror(errno);
    const QString folder = dir.filePath(QStringLiteral("folder.txt"));
    ASSERT_TRUE(QDir().mkdir(folder));
    for (const QString& path : {fifo, folder, QStringLiteral("/dev/null")}) {
        SCOPED_TRACE(path.toStdString());
        FifoRescuer rescuer(fifo);
        QString error;
        const std::optional<QByteArray> bytes = ReadDisplayFile(path, error);
        rescuer.Stop();
        EXPECT_FALSE(bytes.has_value());
        EXPECT_EQ(error.toStdString(), QStringLiteral("无法读取 %1，它不是普通文件。").arg(path).toStdString());
    }
}

// Opening a FIFO (Ctrl+O): the window says so at once and opens no port.
TEST_F(MainWindowTest, OpeningAFifoSaysItIsNotARegularFileAndOpensNoPort)
{
    ASSERT_NE(NewReceivePort(FreeAdvisedUdpPort()), nullptr);
    const QString fifo = dir.filePath(QStringLiteral("fifo.txt"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0) << std::strerror(errno);
    FifoRescuer rescuer(fifo);
    QString message;
    DialogScript script;
    // Should the window wait in open() after all, the rescuer frees it and the port it then
    // opens is accepted, so that the test fails instead of hanging.
    script.Then(ChooseFile(fifo)).Then([&message, udpPort = FreeAdvisedUdpPort()](QWidget* widget) {
        if (auto* box = qobject_cast<QMessageBox*>(widget)) {
            message = box->text();
            box->button(QMessageBox::Ok)->click();
        } else {
            AcceptReceive(udpPort)(widget);
        }
    });
    frame->Route(ID_FILE_OPEN);
    ASSERT_TRUE(ProcessUntil([&] { return script.Done(); }));
    rescuer.Stop();
    EXPECT_EQ(message.toStdString(), QStringLiteral("无法读取 %1，它不是普通文件。").arg(fifo).toStdString());
    EXPECT_EQ(frame->portCount, 1);
}

// A file opened and saved unedited comes back byte for byte: bytes that are not GBK, bare CR
// and LF included, and with the port's own lines after it. An edit saves the text as shown.
TEST_F(MainWindowTest, OpenedFileSavesBackByteForByte)
{
    ASSERT_NE(NewReceivePort(FreeAdvisedUdpPort()), nullptr);
    QByteArray every;
    for (int byte = 0; byte < 256; ++byte)
        every.append(static_cast<char>(byte));
    every += "\rCR\nLF\r\nCRLF\n\r\x81"; // a lone lead byte last
    DialogScript script;
    script.Then(ChooseFile(WriteFile(every))).Then(AcceptReceive(FreeAdvisedUdpPort()));
    frame->Route(ID_FILE_OPEN);
    ASSERT_EQ(frame->portCount, 2);
    CTembrelView& view = frame->ActivePort()->View();
    CTembrelDoc& document = frame->ActivePort()->Document();
    const QString out = dir.filePath("out.txt");
    const auto saved = [&] {
        QFile file(out);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
    };
    ASSERT_TRUE(document.SaveTo(out));
    EXPECT_EQ(saved(), every);

    // The display pump's appends follow the file's bytes as they came.
    const std::string line = "\r\n41 \xfe";
    std::atomic<bool> appended{false};
    std::thread pump([&] {
        frame->ActivePort()->Session().AppendText(line);
        appended.store(true);
    });
    ASSERT_TRUE(ProcessUntil([&] { return appended.load(); }));
    pump.join();
    ASSERT_TRUE(document.SaveTo(out));
    EXPECT_EQ(saved(), every + QByteArray::fromStdString(line));

    view.appendPlainText(QStringLiteral("typed"));
    ASSERT_TRUE(document.SaveTo(out));
    EXPECT_TRUE(saved().endsWith("\r\ntyped")) << saved().right(20).toStdString();
}

// A second port on a serial line (opened from a file with the last kind) fails to open the
// line; its end must not free the line while the first port still holds it.
TEST_F(MainWindowTest, SerialLineStaysInUseWhileAnyPortOfItExists)
{
    PtyPair pair;
    const SerialLineSettings line = SerialLineOn(pair.first());
    const PortSettings settings = SingleStepSerialPort();
    {
        DialogScript script;
        script.Then(ChooseKind(PortKind::Serial1)).Then(AcceptSend(settings, line));
        frame->Route(ID_FILE_NEW);
    }
    ASSERT_EQ(frame->portCount, 1);
    CChildFrame* first = frame->ActivePort();
    EXPECT_TRUE(app.IsSerialLineInUse(0));

    DialogScript script;
    script.Then(ChooseFile(WriteFile("\r\nx"))).Then(AcceptSend(settings, line));
    frame->Route(ID_FILE_OPEN);
    // The second port cannot open the line, says so and closes itself.
    ASSERT_TRUE(ProcessUntil([&] { return frame->portCount == 1 && !script.messages.isEmpty(); }));
    EXPECT_EQ(frame->ActivePort(), first);
    EXPECT_TRUE(app.IsSerialLineInUse(0));

    frame->Route(ID_PORT_CLOSE);
    ASSERT_TRUE(ProcessUntil([&] { return frame->portCount == 0; }));
    EXPECT_FALSE(app.IsSerialLineInUse(0));
}

TEST_F(MainWindowTest, ClosingWithNoPortClosesAtOnce)
{
    EXPECT_TRUE(frame->close());
}

} // namespace

// TCP client and server ports in the real main window, against peers of the test on 127.0.0.1:
// captions that follow the connection, the stream shown with its direction marks, and a
// server's quick-send bar choosing which client its sends go to.
#include "fixtures/tcp_peer.h"
#include "program_fixture.h"
#include "ui/port/port_session.h"
#include "ui/port/quick_send_dialog.h"

#include <QComboBox>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

namespace tembrel::test {
namespace {

constexpr std::uint32_t Loopback = 0x7F000001;

// Reads what `peer` receives while the window's events run: the bytes of `count`, or less once
// the bound has passed.
std::string ReadWhileProcessing(TcpPeer& peer, std::size_t count)
{
    std::string got;
    ProcessUntil([&] {
        char buffer[256];
        const ssize_t n = ::recv(peer.Fd(), buffer, std::min(sizeof buffer, count - got.size()), MSG_DONTWAIT);
        if (n > 0)
            got.append(buffer, static_cast<std::size_t>(n));
        return got.size() >= count;
    });
    return got;
}

class TcpPortWindowTest : public ProgramTest {
protected:
    CChildFrame* NewTcpPort(PortKind kind, const PortSettings& base)
    {
        PortSettings settings = base;
        settings.portKind = kind;
        settings.messages = {};
        DialogScript script;
        script.Then(ChooseKind(kind)).Then(AcceptSend(settings));
        return NewPort(script);
    }
    static void QuickSend(CChildFrame* port, const QString& text)
    {
        port->QuickSendDlg()->TextEdit()->setPlainText(text);
        port->QuickSendDlg()->OnSendNow();
    }
    static QString Caption(CChildFrame* port) { return port->windowTitle(); }
};

TEST_F(TcpPortWindowTest, ClientCaptionFollowsTheConnectionAndTheStreamIsShownBothWays)
{
    TcpServer server;
    PortSettings settings;
    settings.destinationAddress = Loopback;
    settings.destinationPort = server.Port();
    CChildFrame* port = NewTcpPort(PortKind::TcpClient, settings);
    ASSERT_NE(port, nullptr);
    TcpPeer peer = server.Accept();
    ASSERT_TRUE(peer.IsOpen());

    const QString prefix = QStringLiteral("TCP客户端-目的IP地址 127.0.0.1 端口号 %1").arg(server.Port());
    ASSERT_TRUE(ProcessUntil([&] { return Caption(port) == prefix + QStringLiteral(" （已连接）"); }))
        << Caption(port).toStdString();

    peer.Send("AB");
    ASSERT_TRUE(ProcessUntil([&] { return port->View().DisplayText().contains(QStringLiteral("<41 42 ")); }))
        << port->View().DisplayText().toStdString();

    QuickSend(port, QStringLiteral("hi"));
    EXPECT_EQ(ReadWhileProcessing(peer, 2), "hi");

    peer.Close();
    EXPECT_TRUE(ProcessUntil([&] { return Caption(port) == prefix + QStringLiteral(" （未连接：对方已关闭连接）"); }))
        << Caption(port).toStdString();
    EXPECT_TRUE(ClosePort(port));
}

TEST_F(TcpPortWindowTest, ServerSendsToTheChosenClientOrToEveryClient)
{
    PortSettings settings;
    settings.bindAddress = Loopback;
    settings.receivePort = ClosedTcpPort();
    CChildFrame* port = NewTcpPort(PortKind::TcpServer, settings);
    ASSERT_NE(port, nullptr);
    QComboBox* targets = port->QuickSendDlg()->TargetBox();
    ASSERT_TRUE(targets->isVisibleTo(port->QuickSendDlg()));
    EXPECT_EQ(targets->itemText(0), QStringLiteral("全部客户端"));

    TcpPeer first;
    TcpPeer second;
    ASSERT_TRUE(ProcessUntil([&] { return first.Connect(static_cast<std::uint16_t>(settings.receivePort)); }));
    ASSERT_TRUE(second.Connect(static_cast<std::uint16_t>(settings.receivePort)));
    // The caption and the list follow the same change, each when it reads the board.
    const QString prefix = QStringLiteral("TCP服务器-本地IP地址 127.0.0.1 端口号 %1").arg(settings.receivePort);
    ASSERT_TRUE(ProcessUntil([&] { return targets->count() == 3; }));
    EXPECT_TRUE(ProcessUntil([&] { return Caption(port) == prefix + QStringLiteral(" （2 个客户端）"); }))
        << Caption(port).toStdString();
    const QString secondName = QStringLiteral("127.0.0.1:%1").arg(second.LocalPort());
    ASSERT_EQ(targets->itemText(2), secondName);

    // The user picks the second client: only it gets the message.
    targets->setCurrentIndex(2);
    emit targets->activated(2);
    QuickSend(port, QStringLiteral("one"));
    EXPECT_EQ(ReadWhileProcessing(second, 3), "one");

    // Back to every client: both get the next one, and the first never got the earlier one.
    targets->setCurrentIndex(0);
    emit targets->activated(0);
    QuickSend(port, QStringLiteral("all"));
    EXPECT_EQ(ReadWhileProcessing(first, 3), "all");
    EXPECT_EQ(ReadWhileProcessing(second, 3), "all");

    // A client that leaves leaves the choice and the caption.
    first.Close();
    EXPECT_TRUE(ProcessUntil([&] { return targets->count() == 2 && targets->itemText(1) == secondName; }));
    EXPECT_TRUE(ProcessUntil([&] { return Caption(port) == prefix + QStringLiteral(" （1 个客户端）"); }))
        << Caption(port).toStdString();
    EXPECT_TRUE(ClosePort(port));
}

} // namespace
} // namespace tembrel::test

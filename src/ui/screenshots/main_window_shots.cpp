// The main window with a port of each kind showing traffic: a UDP receive port fed from
// this machine, a UDP send port sending to it on 127.0.0.1, and a serial port on a
// pseudo-terminal that the scene writes into.
#include "ui/screenshots/screenshot_registry.h"

#include "engine/port_settings.h"
#include "res/command_ids.h"
#include "ui/dialogs/receive_settings_dialog.h"
#include "ui/dialogs/send_settings_dialog.h"
#include "ui/port/child_frame.h"
#include "ui/port/tembrel_view.h"
#include "ui/shell/main_frame.h"
#include "ui/shell/tembrel_app.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMdiArea>
#include <QTimer>

#include <arpa/inet.h>
#include <cstdlib>
#include <fcntl.h>
#include <netinet/in.h>
#include <unistd.h>

namespace tembrel {
namespace {

// Scene ports: a high port on loopback, never the default one.
constexpr int SceneUdpPort = 41999;

// Accepts whichever settings dialog opens with `settings` (and `line` for serial ports).
void AcceptSettingsWhenOpen(const PortSettings& settings, const SerialLineSettings* line)
{
    auto* poll = new QTimer;
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, [poll, settings, line] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* receive = qobject_cast<CReceiveSettingsDlg*>(modal)) {
            receive->Load(settings);
            receive->accept();
        } else if (auto* send = qobject_cast<CSendSettingsDlg*>(modal)) {
            send->Load(settings, line);
            send->accept();
        } else {
            return;
        }
        poll->deleteLater();
    });
    poll->start();
}

void RunEventsFor(int ms)
{
    QElapsedTimer elapsed;
    elapsed.start();
    while (elapsed.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

QWidget* MakeMainWindowWithPorts()
{
    static CTembrelApp app; // the serial line records of the scene's run
    auto* frame = new CMainFrame(app);
    frame->show();

    PortSettings receive;
    receive.receivePort = SceneUdpPort;
    AcceptSettingsWhenOpen(receive, nullptr);
    frame->CreatePort(static_cast<int>(PortKind::UdpReceive));

    PortSettings send;
    send.portKind = PortKind::UdpSend;
    send.destinationAddress = INADDR_LOOPBACK;
    send.destinationPort = SceneUdpPort;
    send.sendMode = SendMode::Cyclic;
    send.sendInterval = 100;
    send.messages[1] = {1, TextFormat::Ascii, "hello tembrel"};
    AcceptSettingsWhenOpen(send, nullptr);
    CChildFrame* sender = frame->CreatePort(static_cast<int>(PortKind::UdpSend));

    // A pseudo-terminal stands in for serial line 1; the scene plays the device.
    const int device = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (device >= 0 && ::grantpt(device) == 0 && ::unlockpt(device) == 0) {
        SerialLineSettings line = SerialLineSettings::ForLine(0);
        line.devicePath = ::ptsname(device);
        PortSettings serial;
        serial.portKind = PortKind::Serial1;
        serial.sendInterval = 300;
        AcceptSettingsWhenOpen(serial, &line);
        if (CChildFrame* port = frame->CreatePort(static_cast<int>(PortKind::Serial1))) {
            port->View().OnCommand(ID_PORT_SEND);
            auto* feed = new QTimer(port);
            QObject::connect(feed, &QTimer::timeout, [device] {
                char drain[256];
                while (::read(device, drain, sizeof drain) > 0) {
                }
                [[maybe_unused]] const ssize_t n = ::write(device, "\x7e\x01\x02\x03\x7e", 5);
            });
            ::fcntl(device, F_SETFL, O_NONBLOCK);
            feed->start(250);
        }
    }
    if (sender != nullptr)
        sender->View().OnCommand(ID_PORT_SEND);
    frame->Route(ID_WINDOW_TILE_HORZ);
    RunEventsFor(1500);
    return frame;
}

ShotRegistrar mainWindowPorts("main_window_ports", [] { return MakeMainWindowWithPorts(); });

} // namespace
} // namespace tembrel

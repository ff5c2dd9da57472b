// The main window with a port of each kind showing traffic, opened with "新建" as a user opens
// them: a UDP receive port fed from this machine, a UDP send port sending to it on 127.0.0.1,
// and a serial port on a pseudo-terminal that the scene writes into.
#include "ui/screenshots/screenshot_registry.h"

#include "engine/port_settings.h"
#include "res/command_ids.h"
#include "ui/dialogs/receive_settings_dialog.h"
#include "ui/dialogs/send_settings_dialog.h"
#include "ui/port/child_frame.h"
#include "ui/port/port_session.h"
#include "ui/port/port_type_dialog.h"
#include "ui/port/tembrel_view.h"
#include "ui/shell/main_frame.h"
#include "ui/shell/tembrel_app.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMdiArea>
#include <QRadioButton>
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

// Answers the dialogs of "新建" as a user would: the kind in the port-type dialog, then
// `settings` (and `line` for serial ports) in the settings dialog of that kind.
void AnswerNewPortDialogs(PortKind kind, const PortSettings& settings, const SerialLineSettings* line)
{
    static constexpr int KindRadios[] = {1000, 1001, 1012, 1083};  // in PortKind order
    auto* poll = new QTimer;
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, [poll, kind, settings, line] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* type = qobject_cast<CPortTypeDlg*>(modal)) {
            if (auto* radio = type->Get<QRadioButton>(KindRadios[static_cast<int>(kind)]))
                radio->setChecked(true);
            type->accept();
            return;  // the settings dialog follows
        }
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

CChildFrame* OpenPort(CMainFrame* frame, PortKind kind, const PortSettings& settings,
                      const SerialLineSettings* line = nullptr)
{
    const int before = frame->portCount;
    AnswerNewPortDialogs(kind, settings, line);
    frame->Route(ID_FILE_NEW);
    return frame->portCount > before ? frame->ActivePort() : nullptr;
}

void RunEventsFor(int ms)
{
    QElapsedTimer elapsed;
    elapsed.start();
    while (elapsed.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// The main window at `size` with a port of each kind, opened one after the other with "新建";
// `arrange` then arranges them (0: as they opened).
QWidget* MakeMainWindowWithPorts(QSize size, int arrange)
{
    static CTembrelApp app; // the serial line records of the scenes' run
    auto* frame = new CMainFrame(app);
    frame->resize(size);
    frame->show();
    RunEventsFor(50);

    PortSettings receive;
    receive.receivePort = SceneUdpPort;
    OpenPort(frame, PortKind::UdpReceive, receive);

    PortSettings send;
    send.portKind = PortKind::UdpSend;
    send.destinationAddress = INADDR_LOOPBACK;
    send.destinationPort = SceneUdpPort;
    send.sendMode = SendMode::Cyclic;
    send.sendInterval = 100;
    send.messages[1] = {1, TextFormat::Ascii, "hello tembrel"};
    CChildFrame* sender = OpenPort(frame, PortKind::UdpSend, send);

    // A pseudo-terminal stands in for serial line 1; the scene plays the device.
    const int device = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (device >= 0 && ::grantpt(device) == 0 && ::unlockpt(device) == 0) {
        SerialLineSettings line = SerialLineSettings::ForLine(0);
        line.devicePath = ::ptsname(device);
        PortSettings serial;
        serial.portKind = PortKind::Serial1;
        serial.sendInterval = 300;
        if (CChildFrame* port = OpenPort(frame, PortKind::Serial1, serial, &line)) {
            port->Session().OnCommand(ID_PORT_SEND);
            auto* feed = new QTimer(port);
            QObject::connect(feed, &QTimer::timeout, [device] {
                char drain[256];
                while (::read(device, drain, sizeof drain) > 0) {
                }
                [[maybe_unused]] const ssize_t n = ::write(device, "\x7e\x01\x02\x03\x7e", 5);
            });
            QObject::connect(port, &QObject::destroyed, [device] { ::close(device); });
            ::fcntl(device, F_SETFL, O_NONBLOCK);
            feed->start(250);
        }
    }
    if (sender != nullptr)
        sender->Session().OnCommand(ID_PORT_SEND);
    if (arrange != 0)
        frame->Route(arrange);
    RunEventsFor(1500);
    return frame;
}

// As a user opens them: cascaded, each with its bars.
ShotRegistrar mainWindowPorts("main_window_ports", [] { return MakeMainWindowWithPorts({1024, 768}, 0); });
// Tiled one above the other in a main window tall enough for three.
ShotRegistrar mainWindowPortsTiled("main_window_ports_tiled",
                                   [] { return MakeMainWindowWithPorts({1024, 1080}, ID_WINDOW_TILE_HORZ); });

} // namespace
} // namespace tembrel

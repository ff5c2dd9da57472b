#pragma once
// Helpers for driving the real main window in widget tests: waiting while events run,
// answering the modal dialogs of a flow in order, and UDP sockets on 127.0.0.1.

#include "engine/local_address.h"
#include "engine/port_settings.h"
#include "fixtures/udp_socket.h"
#include "ui/dialogs/receive_settings_dialog.h"
#include "ui/dialogs/send_settings_dialog.h"
#include "ui/port/port_kind_ui.h"
#include "ui/port/port_type_dialog.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <unistd.h>

#include <chrono>
#include <deque>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

namespace tembrel::test {

// Runs events until `condition()` holds; false after `limitMs`.
template <class Condition>
bool ProcessUntil(Condition condition, int limitMs = 5000)
{
    QElapsedTimer elapsed;
    elapsed.start();
    while (!condition()) {
        if (elapsed.elapsed() > limitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// Answers the modal dialogs that open, in order, each with its own step. A step gets the
// dialog; it must close it. Message boxes not expected by a step are answered with OK and
// recorded in `messages`.
class DialogScript {
public:
    using Step = std::function<void(QWidget*)>;

    DialogScript()
    {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
        timer_.start();
    }

    DialogScript& Then(Step step)
    {
        steps_.push_back(std::move(step));
        return *this;
    }
    bool Done() const { return steps_.empty(); }

    QStringList messages;
    bool answerMessages = true;

private:
    void Poll()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || !modal->isVisible() || modal == handled_)
            return;
        if (!steps_.empty()) {
            handled_ = modal;
            // Run outside this timer's slot, so a box the step opens is answered too.
            QTimer::singleShot(0, modal, [step = std::move(steps_.front()), modal] { step(modal); });
            steps_.pop_front();
            return;
        }
        if (auto* box = qobject_cast<QMessageBox*>(modal); box != nullptr && answerMessages) {
            handled_ = modal;
            messages << box->text();
            box->button(QMessageBox::Ok)->click();
        }
    }

    QTimer timer_;
    std::deque<Step> steps_;
    QPointer<QWidget> handled_;
};

// Steps for the dialogs of the new-port flow.
inline DialogScript::Step ChooseKind(PortKind kind)
{
    return [kind](QWidget* widget) {
        auto* dialog = qobject_cast<CPortTypeDlg*>(widget);
        if (dialog == nullptr)
            throw std::runtime_error("expected the port-type dialog");
        dialog->Get<QRadioButton>(KindUi(kind).typeRadioId)->setChecked(true);
        dialog->accept();
    };
}

inline DialogScript::Step AcceptReceive(int port)
{
    return [port](QWidget* widget) {
        auto* dialog = qobject_cast<CReceiveSettingsDlg*>(widget);
        if (dialog == nullptr)
            throw std::runtime_error("expected the receive settings dialog");
        PortSettings settings;
        settings.receivePort = port;
        dialog->Load(settings);
        dialog->accept();
    };
}

inline DialogScript::Step AcceptSend(PortSettings settings, std::optional<SerialLineSettings> line = std::nullopt)
{
    return [settings, line](QWidget* widget) {
        auto* dialog = qobject_cast<CSendSettingsDlg*>(widget);
        if (dialog == nullptr)
            throw std::runtime_error("expected the send settings dialog");
        dialog->Load(settings, line ? &*line : nullptr);
        dialog->accept();
    };
}

// Answers a file dialog with `path`, in the kind of file `nameFilter` names (empty: as offered).
inline DialogScript::Step ChooseFile(const QString& path, const QString& nameFilter = {})
{
    return [path, nameFilter](QWidget* widget) {
        auto* dialog = qobject_cast<QFileDialog*>(widget);
        if (dialog == nullptr)
            throw std::runtime_error("expected a file dialog");
        if (!nameFilter.isEmpty()) {
            dialog->selectNameFilter(nameFilter);
            emit dialog->filterSelected(nameFilter); // as the type box does when the user picks one
        }
        dialog->selectFile(path);
        // The name box is what accept() reads; selectFile fills it only once the folder loads.
        if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
            name->setText(path);
        static_cast<QDialog*>(dialog)->accept(); // QFileDialog's own accept is protected
    };
}

// Send settings towards a test socket on this machine, never the default group.
inline PortSettings LoopbackSend(int port, SendMode mode, int interval = 1000)
{
    PortSettings settings;
    settings.portKind = PortKind::UdpSend;
    settings.destinationAddress = INADDR_LOOPBACK;
    settings.destinationPort = port;
    settings.sendMode = mode;
    settings.sendInterval = interval;
    return settings;
}

// Serial line 1 on `device` (a pseudo-terminal of the test), with the other line settings
// at their defaults.
inline SerialLineSettings SerialLineOn(const std::string& device)
{
    SerialLineSettings line = SerialLineSettings::ForLine(0);
    line.devicePath = device;
    return line;
}

// Port settings of a serial line 1 port sending one message per send command.
inline PortSettings SingleStepSerialPort()
{
    PortSettings settings;
    settings.portKind = PortKind::Serial1;
    settings.sendMode = SendMode::SingleStep;
    return settings;
}

// The next datagram at `socket`, running events meanwhile; nothing after `limitMs`.
inline std::optional<std::string> ReceiveProcessingEvents(UdpSocket& socket, int limitMs = 5000)
{
    std::optional<std::string> datagram;
    ProcessUntil([&] { return (datagram = socket.Receive(std::chrono::milliseconds(0))).has_value(); }, limitMs);
    return datagram;
}

// A free UDP port on this machine (free when asked; the caller binds it soon after), in the
// range the receive dialog takes without advice, and never the default 1999.
inline int FreeAdvisedUdpPort()
{
    static int next = 20000 + static_cast<int>(::getpid() % 10000);
    for (int tries = 0; tries < 1000; ++tries) {
        const int port = next++;
        if (next > 40000)
            next = 20000;
        UdpSocket probe;
        if (probe.Bind(static_cast<std::uint16_t>(port)))
            return port;
    }
    throw std::runtime_error("no free UDP port");
}

} // namespace tembrel::test

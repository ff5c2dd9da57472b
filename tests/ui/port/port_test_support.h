#pragma once
// Helpers for driving the real main window in widget tests: waiting while events run,
// answering the modal dialogs of a flow in order, and UDP sockets on 127.0.0.1.

#include "engine/local_address.h"
#include "engine/port_settings.h"
#include "ui/dialogs/receive_settings_dialog.h"
#include "ui/dialogs/send_settings_dialog.h"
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

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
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
        static constexpr int radios[] = {1000, 1001, 1012, 1083};
        dialog->Get<QRadioButton>(radios[static_cast<int>(kind)])->setChecked(true);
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

inline DialogScript::Step ChooseFile(const QString& path)
{
    return [path](QWidget* widget) {
        auto* dialog = qobject_cast<QFileDialog*>(widget);
        if (dialog == nullptr)
            throw std::runtime_error("expected a file dialog");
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

// A UDP socket bound to 127.0.0.1 on a free port.
class LoopbackSocket {
public:
    // `port` 0: any free port.
    explicit LoopbackSocket(int port = 0)
    {
        fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            throw std::runtime_error("cannot bind a loopback socket");
        socklen_t length = sizeof address;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
    }
    ~LoopbackSocket() { ::close(fd_); }
    LoopbackSocket(const LoopbackSocket&) = delete;
    LoopbackSocket& operator=(const LoopbackSocket&) = delete;

    int port() const { return port_; }

    // The next datagram, running events meanwhile; nothing after `limitMs`.
    std::optional<std::string> Receive(int limitMs = 5000)
    {
        std::optional<std::string> datagram;
        ProcessUntil(
            [&] {
                pollfd p{fd_, POLLIN, 0};
                if (::poll(&p, 1, 0) <= 0)
                    return false;
                char buffer[2048];
                const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
                datagram = std::string(buffer, static_cast<std::size_t>(std::max<ssize_t>(n, 0)));
                return true;
            },
            limitMs);
        return datagram;
    }

    // Sends `payload` to 127.0.0.1:`port`.
    void SendTo(int port, const std::string& payload)
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        ::sendto(fd_, payload.data(), payload.size(), 0, reinterpret_cast<sockaddr*>(&address), sizeof address);
    }

private:
    int fd_ = -1;
    int port_ = 0;
};

// A free UDP port on this machine (free when asked; the caller binds it soon after), in the
// range the receive dialog takes without advice, and never the default 1999.
inline int FreeUdpPort()
{
    static int next = 20000 + static_cast<int>(::getpid() % 10000);
    for (int tries = 0; tries < 1000; ++tries) {
        const int port = next++;
        if (next > 40000)
            next = 20000;
        try {
            LoopbackSocket probe(port);
            return probe.port();
        } catch (const std::runtime_error&) {
        }
    }
    throw std::runtime_error("no free UDP port");
}

} // namespace tembrel::test

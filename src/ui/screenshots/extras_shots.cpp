// Scenes of the quick-send bar, the separated send display and the floating bar of
// full-screen mode, each with some content.
#include "res/dialog_templates.h"
#include "ui/port/quick_send_dialog.h"
#include "ui/port/separated_send_dialog.h"
#include "ui/screenshots/screenshot_registry.h"
#include "ui/shell/full_screen.h"

#include <QMainWindow>
#include <QPlainTextEdit>
#include <QRadioButton>

namespace tembrel {
namespace {

QWidget* QuickSendBar()
{
    auto* bar = new CQuickSendDlg;
    bar->Form().Get<QRadioButton>(ids::IDC_QUICK_SEND_HEX)->setChecked(true);
    bar->TextEdit()->setPlainText("7E 01 00 05 A5");
    bar->resize(bar->sizeHint() + QSize(160, 24));  // docked at the bottom of a wide port window
    return bar;
}

QWidget* SeparatedPane()
{
    auto* pane = new CSeparatedSendDlg;
    for (const char* line : {"\r\n>7E 01 00 05 A5", "\r\n>7E 02 00 01 7D", "\r\n>AT+RST", "\r\n>7E 01 00 05 A5"})
        pane->Append(QString::fromUtf8(line));
    return pane;
}

// The floating bar alone; its main window goes with it.
QWidget* FullScreenBar()
{
    auto* frame = new QMainWindow;
    auto* fullScreen = new CFullScreen(frame, nullptr);
    fullScreen->Toggle();
    QWidget* bar = fullScreen->FloatingBar();
    QObject::connect(bar, &QObject::destroyed, frame, &QObject::deleteLater);
    return bar;
}

const ShotRegistrar quickSend("extras_196_quick_send_bar", QuickSendBar);
const ShotRegistrar separated("extras_199_separated_send", SeparatedPane);
const ShotRegistrar fullScreenBar("extras_178_full_screen_bar", FullScreenBar);

} // namespace
} // namespace tembrel

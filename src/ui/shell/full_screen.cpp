#include "ui/shell/full_screen.h"

#include "res/command_ids.h"
#include "res/resource_access.h"
#include "res/string_table.h"
#include "res/toolbar_builder.h"

#include <QAction>
#include <QFontMetrics>
#include <QMainWindow>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

namespace tembrel {
namespace {

constexpr QPoint kFloatingBarPos{100, 100};

// The width a small window needs to show `window`'s caption whole: the title in a bold font
// (as most window managers write it) beside room for the window's icon and close button.
int CaptionWidth(const QWidget* window)
{
    QFont titleFont = window->font();
    titleFont.setBold(true);
    const int button = window->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window);
    return QFontMetrics(titleFont).horizontalAdvance(window->windowTitle()) + 2 * button + button / 2;
}

} // namespace

CFullScreen::CFullScreen(QMainWindow* frame, QAction* command, int barToolbarId)
    : QObject(frame)
    , frame_(frame)
    , command_(command)
    , barToolbarId_(barToolbarId)
{
    if (command_ != nullptr)
        command_->setCheckable(true);
    SyncCommand();
}

CFullScreen::~CFullScreen()
{
    delete floatingBar_;
}

void CFullScreen::Toggle()
{
    on_ = !on_;
    if (on_)
        Enter();
    else
        Leave();
    SyncCommand();
    emit toggled(on_);
}

void CFullScreen::Enter()
{
    // The bars go first, so that a failure below still leaves the port area the room.
    for (QToolBar* bar : frame_->findChildren<QToolBar*>(Qt::FindDirectChildrenOnly))
        HideBar(bar);
    HideBar(frame_->findChild<QStatusBar*>(QString(), Qt::FindDirectChildrenOnly));
    savedGeometry_ = frame_->saveGeometry();
    savedState_ = frame_->windowState();
    if (!BuildFloatingBar())
        return;
    HideBar(frame_->menuWidget());
    frame_->setWindowState((savedState_ & ~(Qt::WindowMinimized | Qt::WindowMaximized)) | Qt::WindowFullScreen);
}

void CFullScreen::Leave()
{
    if (floatingBar_ != nullptr) {
        // Later: the bar's own button may be the one leaving the mode, inside its click.
        floatingBar_->hide();
        floatingBar_->deleteLater();
        floatingBar_ = nullptr;
    }
    for (const QPointer<QWidget>& bar : hiddenBars_)
        if (bar != nullptr)
            bar->show();
    hiddenBars_.clear();
    if (savedGeometry_.isEmpty())
        return;
    frame_->setWindowState(savedState_);
    frame_->restoreGeometry(savedGeometry_);
    savedGeometry_.clear();
}

bool CFullScreen::BuildFloatingBar()
{
    auto* window = new QWidget(frame_, Qt::Tool | Qt::WindowStaysOnTopHint);
    window->setAttribute(Qt::WA_ShowWithoutActivating);
    window->setWindowTitle(ResourceString(ids::IDS_FULL_SCREEN_BAR_TITLE));
    auto* bar = new QToolBar(window);
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(bar);

    // A button action of its own: the shared command keeps the main toolbar's image.
    auto* button = new QAction(window);
    button->setCheckable(true);
    button->setChecked(true);
    connect(button, &QAction::triggered, this, [this] {
        if (command_ != nullptr)
            command_->trigger();
        else
            Toggle();
    });
    const bool filled = FillToolBar(bar, barToolbarId_, [&](int commandId) {
        return commandId == ID_VIEW_FULL_SCREEN ? button : nullptr;
    });
    if (!filled) {
        delete window;
        return false;
    }
    window->setMinimumWidth(std::max(CaptionWidth(window), window->minimumSizeHint().width()));
    window->move(kFloatingBarPos);
    window->show();
    floatingBar_ = window;
    return true;
}

void CFullScreen::HideBar(QWidget* bar)
{
    if (bar == nullptr || bar->isHidden())
        return;
    bar->hide();
    hiddenBars_.emplace_back(bar);
}

void CFullScreen::SyncCommand()
{
    if (command_ != nullptr)
        command_->setChecked(on_);
}

} // namespace tembrel

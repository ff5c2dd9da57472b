#include "ui/shell/main_frame.h"

#include "engine/local_address.h"
#include "engine/port_kind_table.h"
#include "res/accelerators.h"
#include "res/command_ids.h"
#include "res/resource_access.h"
#include "res/resource_ids.h"
#include "res/string_table.h"
#include "res/toolbar_builder.h"
#include "ui/controls/file_dialog_language.h"
#include "ui/controls/icon_menu.h"
#include "ui/controls/message_box.h"
#include "ui/port/child_frame.h"
#include "ui/port/port_type_dialog.h"
#include "ui/port/tembrel_doc.h"
#include "ui/port/tembrel_view.h"
#include "ui/shell/full_screen.h"
#include "ui/shell/tembrel_app.h"
#include "ui/shell/tray.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QFileDialog>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPointer>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QToolBar>

#include <map>

namespace tembrel {
namespace {

// The size a new top-level window gets by default, as a share of the screen's free area;
// the main window takes six fifths of it.
constexpr int DefaultSizeNumerator = 2;
constexpr int DefaultSizeDenominator = 3;
// A new port window's share of the port area, when that is more than it needs.
constexpr int NewPortShareNumerator = 2;
constexpr int NewPortShareDenominator = 3;

// Status pane widths, in the units of the resource (quarters of the average character).
constexpr int AddressLabelWidth = 60;
constexpr int AddressPaneWidth = 90;
constexpr int CountLabelWidth = 60;
constexpr int CountPaneWidth = 30;

// The edit keys belong to whichever edit has the focus (the view, the quick-send box), and
// the pane keys have no panes to move between here.
bool IsWidgetOwnKey(int commandId)
{
    switch (commandId) {
    case ID_EDIT_COPY:
    case ID_EDIT_CUT:
    case ID_EDIT_PASTE:
    case ID_EDIT_UNDO:
    case ID_NEXT_PANE:
    case ID_PREV_PANE: return true;
    default: return false;
    }
}

} // namespace

CMainFrame::CMainFrame(CTembrelApp& app) : app_(app)
{
    localIpText = QString::fromStdString(FindLocalIpText());
    created_ = OnCreate();
}

CMainFrame::~CMainFrame()
{
    DisplayFrames::Unwatch(this);
    // Ports still open here were never closed the orderly way (a test, an abnormal end):
    // their views release and join their threads as they go.
    delete mdiArea_;
    mdiArea_ = nullptr;
}

bool CMainFrame::OnCreate()
{
    setWindowIcon(ResourceIcon(IDI_APPLICATION_ICON));
    mdiArea_ = new QMdiArea(this);
    // A port window that cannot shrink to the area (a tiny main window) stays reachable.
    mdiArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mdiArea_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(mdiArea_);
    connect(mdiArea_, &QMdiArea::subWindowActivated, this, [this] { UpdateCommands(); });

    portTypeDialog = new CPortTypeDlg(this);
    BuildMenu();

    mainToolBar_ = new QToolBar(this);
    mainToolBar_->setObjectName(QString::number(AFX_IDW_TOOLBAR));
    if (!FillToolBar(mainToolBar_, IDR_MAINFRAME, [this](int id) { return ActionFor(id); }))
        return false;
    addToolBar(Qt::TopToolBarArea, mainToolBar_);
    BuildStatusBar();
    BuildAccelerators();

    fullScreen = new CFullScreen(this, ActionFor(ID_VIEW_FULL_SCREEN));
    trayIcon = new CTray(this, [this] { Exit(); });

    setWindowTitle(ResourceString(ids::IDS_MAIN_TITLE));

    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect available = screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    const QSize defaultSize = available.size() * DefaultSizeNumerator / DefaultSizeDenominator;
    resize(defaultSize.width() * 6 / 5, defaultSize.height() * 6 / 5);
    move(available.center() - rect().center());

    DisplayFrames::Watch(this);
    UpdateCommands();
    return true;
}

void CMainFrame::BuildMenu()
{
    documentMenu_ = std::make_unique<CIconMenu>(this);
    documentMenu_->LoadMenu(IDR_MAINFRAME);
    documentMenu_->LoadToolbar(IDR_MAINFRAME);
    documentMenu_->FillMenuBar(menuBar());
    for (QMenu* popup : documentMenu_->Popups()) {
        connect(popup, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommands);
        for (QAction* action : popup->actions()) {
            const int id = CIconMenu::CommandIdOf(action);
            if (id == 0)
                continue;
            action->setStatusTip(CommandPrompt(id));
            connect(action, &QAction::triggered, this, [this, id] { Route(id); });
            commandActions_.push_back(action);
        }
    }
    if (QMenu* windows = WindowMenu())
        connect(windows, &QMenu::aboutToShow, this, &CMainFrame::FillWindowList);
}

void CMainFrame::BuildAccelerators()
{
    std::map<int, QList<QKeySequence>> keysByCommand;
    for (const AcceleratorResource& entry : AcceleratorTable(IDR_MAINFRAME))
        if (!IsWidgetOwnKey(entry.commandId))
            keysByCommand[entry.commandId].append(QKeySequence(entry.keys));
    for (const auto& [id, keys] : keysByCommand) {
        auto* action = new QAction(this);
        action->setShortcuts(keys);
        action->setShortcutContext(Qt::WindowShortcut);
        action->setData(id);
        // The route checks the command's state, as the keys of a disabled item do nothing.
        connect(action, &QAction::triggered, this, [this, id = id] { Route(id); });
        addAction(action);
    }
}

void CMainFrame::BuildStatusBar()
{
    auto* bar = new QStatusBar(this);
    bar->setObjectName(QString::number(AFX_IDW_STATUS_BAR));
    const int charWidth = bar->fontMetrics().averageCharWidth();
    messagePane_ = new QLabel(ResourceString(ids::IDS_IDLE_MESSAGE), bar);
    auto* addressLabel = new QLabel(ResourceString(ids::IDS_LOCAL_IP_LABEL), bar);
    addressLabel->setMinimumWidth(AddressLabelWidth * charWidth / 4);
    addressPane_ = new QLabel(localIpText, bar);
    addressPane_->setMinimumWidth(AddressPaneWidth * charWidth / 4);
    addressPane_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    auto* countLabel = new QLabel(ResourceString(ids::IDS_PORT_COUNT_LABEL), bar);
    countLabel->setMinimumWidth(CountLabelWidth * charWidth / 4);
    countPane_ = new QLabel(QString::number(portCount), bar);
    countPane_->setMinimumWidth(CountPaneWidth * charWidth / 4);
    countPane_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // Pane 0 gives way to the command prompts while they show.
    bar->addWidget(messagePane_, 1);
    bar->addPermanentWidget(addressLabel);
    bar->addPermanentWidget(addressPane_);
    bar->addPermanentWidget(countLabel);
    bar->addPermanentWidget(countPane_);
    setStatusBar(bar);
}

QAction* CMainFrame::ActionFor(int commandId) const { return documentMenu_->ActionFor(commandId); }

QMenu* CMainFrame::WindowMenu() const { return documentMenu_->Popup(2); }

CChildFrame* CMainFrame::ActivePort() const
{
    QMdiSubWindow* active = mdiArea_ != nullptr ? mdiArea_->activeSubWindow() : nullptr;
    if (active == nullptr && mdiArea_ != nullptr && !mdiArea_->subWindowList().isEmpty())
        active = mdiArea_->currentSubWindow();
    return active != nullptr ? qobject_cast<CChildFrame*>(active->widget()) : nullptr;
}

std::vector<CChildFrame*> CMainFrame::Ports() const
{
    std::vector<CChildFrame*> ports;
    if (mdiArea_ == nullptr)
        return ports;
    for (QMdiSubWindow* sub : mdiArea_->subWindowList())
        if (auto* frame = qobject_cast<CChildFrame*>(sub->widget()))
            ports.push_back(frame);
    return ports;
}

std::vector<CCommandTarget*> CMainFrame::ActiveChain()
{
    std::vector<CCommandTarget*> chain;
    if (CChildFrame* port = ActivePort())
        port->AppendCommandChain(chain);
    AppendHostChain(chain);
    return chain;
}

void CMainFrame::AppendHostChain(std::vector<CCommandTarget*>& chain)
{
    chain.push_back(this);
    chain.push_back(&app_);
}

void CMainFrame::Route(int id)
{
    RouteCommand(ActiveChain(), id);
    UpdateCommands();
}

void CMainFrame::UpdateCommands()
{
    if (documentMenu_ == nullptr)
        return;
    const std::vector<CCommandTarget*> chain = ActiveChain();
    for (QAction* action : commandActions_)
        ShowCommandState(action, UpdateCommand(chain, CIconMenu::CommandIdOf(action)));
    for (CChildFrame* port : Ports())
        port->UpdateToolBar();
}

void CMainFrame::ShowPrompt(const QString& prompt)
{
    if (prompt.isEmpty())
        statusBar()->clearMessage();
    else
        statusBar()->showMessage(prompt);
}

void CMainFrame::NewPort()
{
    const int kind = portTypeDialog->Run(app_.IsSerialLineInUse(0), app_.IsSerialLineInUse(1));
    if (kind != CPortTypeDlg::KindCancelled)
        CreatePort(kind);
}

void CMainFrame::OpenPortFile()
{
    QFileDialog dialog(this);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    ListInProgramLanguage(dialog);
    dialog.setNameFilter(QStringLiteral("data 文件 (*.txt)"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const int kind = portTypeDialog->selectedKind();
    if (FindKindRow(kind) == nullptr) {
        ShowMessage(this, ids::AFX_IDP_FAILED_TO_CREATE_DOC);
        return;
    }
    QString error;
    const std::optional<QByteArray> bytes = ReadDisplayFile(dialog.selectedFiles().constFirst(), error);
    if (!bytes) {
        ShowMessage(this, error);
        return;
    }
    CreatePort(kind, bytes);
}

CChildFrame* CMainFrame::CreatePort(int kind, const std::optional<QByteArray>& bytes)
{
    if (FindKindRow(kind) == nullptr) {
        ShowMessage(this, ids::AFX_IDP_FAILED_TO_CREATE_DOC);
        return nullptr;
    }
    auto* frame = new CChildFrame(*this, static_cast<PortKind>(kind));
    if (!frame->Create()) {
        delete frame;
        ShowMessage(this, ids::AFX_IDP_FAILED_TO_CREATE_DOC);
        return nullptr;
    }
    QMdiSubWindow* sub = mdiArea_->addSubWindow(frame);
    frame->Attach(sub);
    if (bytes)
        frame->View().SetDisplayBytes(*bytes);
    // The first update fills the status panes before the window shows, so that showing it
    // shows them too; placed once shown, the window knows its minimum size.
    frame->OnInitialUpdate();
    sub->show();
    mdiArea_->setActiveSubWindow(sub);
    sub->setGeometry(NewPortPlace(sub));
    UpdateCommands();
    return frame;
}

QRect CMainFrame::NewPortPlace(QMdiSubWindow* sub) const
{
    // Layout requests carry a pane's minimum (the gauge's, say) up one level at a time.
    constexpr int MaxLayoutLevels = 8;
    QSize minimum;
    for (int level = 0; level < MaxLayoutLevels && minimum != sub->minimumSizeHint(); ++level) {
        minimum = sub->minimumSizeHint();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }
    const QRect area = mdiArea_->viewport()->rect();
    // Its share of the area, or more so that its toolbar shows every button, within the area.
    QSize size = (area.size() * NewPortShareNumerator / NewPortShareDenominator).expandedTo(sub->sizeHint());
    size = size.boundedTo(area.size()).expandedTo(minimum);

    // One title bar below and right of the newest port window still in its normal state.
    QPoint place(0, 0);
    const QList<QMdiSubWindow*> subs = mdiArea_->subWindowList(QMdiArea::CreationOrder);
    for (auto it = subs.crbegin(); it != subs.crend(); ++it) {
        QMdiSubWindow* last = *it;
        if (last == sub || last->isHidden() || last->isMinimized() || last->isMaximized())
            continue;
        QStyleOptionTitleBar title;
        title.initFrom(last);
        const int step = last->style()->pixelMetric(QStyle::PM_TitleBarHeight, &title, last);
        place = last->pos() + QPoint(step, step);
        break;
    }
    // Past the area's edge the window shrinks to fit, down to its minimum; below that it starts
    // again at the top left corner.
    const QSize room(area.width() - place.x(), area.height() - place.y());
    if (size.width() > room.width() || size.height() > room.height()) {
        const QSize fitted = size.boundedTo(room);
        if (fitted.width() >= minimum.width() && fitted.height() >= minimum.height())
            size = fitted;
        else
            place = QPoint(0, 0);
    }
    return {place, size};
}

void CMainFrame::ChangePortCount(int delta)
{
    portCount = std::max(0, portCount + delta);
    countPane_->setText(QString::number(portCount));
    emit portCountChanged(portCount);
}

SerialLineSettings& CMainFrame::SerialLine(int lineIndex) { return app_.serialLines.at(lineIndex); }

void CMainFrame::AcquireSerialLine(int lineIndex) { ++app_.serialLineInUse.at(lineIndex); }

void CMainFrame::ReleaseSerialLine(int lineIndex)
{
    int& users = app_.serialLineInUse.at(lineIndex);
    users = std::max(0, users - 1);
}

void CMainFrame::ActivatePort(CChildFrame* frame)
{
    if (frame->SubWindow() != nullptr && mdiArea_->activeSubWindow() != frame->SubWindow())
        mdiArea_->setActiveSubWindow(frame->SubWindow());
}

void CMainFrame::DestroyPort(CChildFrame* frame)
{
    QPointer<QMdiSubWindow> sub = frame->SubWindow();
    QPointer<CChildFrame> port = frame;
    // Not now: the call comes from inside the port's own view.
    QMetaObject::invokeMethod(
        this,
        [this, sub, port] {
            if (port)
                port->Document().OnCloseDocument();
            if (sub) {
                mdiArea_->removeSubWindow(sub);
                delete sub.data();
            } else {
                delete port.data();
            }
            UpdateCommands();
        },
        Qt::QueuedConnection);
}

void CMainFrame::FillWindowList()
{
    QMenu* windows = WindowMenu();
    for (QAction* action : windowListActions_)
        windows->removeAction(action), delete action;
    windowListActions_.clear();
    const QList<QMdiSubWindow*> subs = mdiArea_->subWindowList();
    if (subs.isEmpty())
        return;
    windowListActions_.push_back(windows->addSeparator());
    int number = 1;
    for (QMdiSubWindow* sub : subs) {
        QAction* item = windows->addAction(QStringLiteral("&%1 %2").arg(number++).arg(sub->windowTitle()));
        item->setCheckable(true);
        item->setChecked(sub == mdiArea_->activeSubWindow());
        connect(item, &QAction::triggered, this, [this, sub = QPointer<QMdiSubWindow>(sub)] {
            if (sub)
                mdiArea_->setActiveSubWindow(sub);
        });
        windowListActions_.push_back(item);
    }
}

void CMainFrame::Tile(Qt::Orientation orientation)
{
    std::vector<QMdiSubWindow*> tiles;
    for (QMdiSubWindow* sub : mdiArea_->subWindowList())
        if (!sub->isMinimized() && !sub->isHidden())
            tiles.push_back(sub);
    if (tiles.empty())
        return;
    const QRect area = mdiArea_->viewport()->rect();
    const int n = static_cast<int>(tiles.size());
    for (int i = 0; i < n; ++i) {
        tiles[i]->showNormal();
        if (orientation == Qt::Horizontal) // one above the other, each as wide as the area
            tiles[i]->setGeometry(0, area.height() * i / n, area.width(), area.height() * (i + 1) / n - area.height() * i / n);
        else // side by side
            tiles[i]->setGeometry(area.width() * i / n, 0, area.width() * (i + 1) / n - area.width() * i / n, area.height());
    }
}

void CMainFrame::ArrangeIcons()
{
    const QRect area = mdiArea_->viewport()->rect();
    int x = 0;
    int y = area.bottom();
    for (QMdiSubWindow* sub : mdiArea_->subWindowList()) {
        if (!sub->isMinimized())
            continue;
        const QSize size = sub->size();
        if (x > 0 && x + size.width() > area.width()) {
            x = 0;
            y -= size.height();
        }
        sub->move(x, y - size.height() + 1);
        x += size.width();
    }
}

bool CMainFrame::OnCommand(int id)
{
    switch (id) {
    case ID_FILE_NEW: NewPort(); return true;
    case ID_APP_EXIT: close(); return true;
    case ID_VIEW_TOOLBAR: mainToolBar_->setVisible(mainToolBar_->isHidden()); return true;
    case ID_VIEW_STATUS_BAR: statusBar()->setVisible(statusBar()->isHidden()); return true;
    case ID_WINDOW_CASCADE: mdiArea_->cascadeSubWindows(); return true;
    case ID_WINDOW_TILE_HORZ: Tile(Qt::Horizontal); return true;
    case ID_WINDOW_TILE_VERT: Tile(Qt::Vertical); return true;
    case ID_WINDOW_ARRANGE: ArrangeIcons(); return true;
    case ID_VIEW_FULL_SCREEN: fullScreen->Toggle(); return true;
    case ID_TRAY_HIDE: trayIcon->Hide(); return true;
    case ID_TRAY_RESTORE: trayIcon->Restore(); return true;
    default: return false;
    }
}

bool CMainFrame::OnUpdateCommand(int id, CommandState& state)
{
    switch (id) {
    case ID_FILE_NEW:
    case ID_APP_EXIT:
    case ID_TRAY_HIDE:
    case ID_TRAY_RESTORE: return true;
    case ID_VIEW_TOOLBAR:
        state.checkable = true;
        state.checked = !mainToolBar_->isHidden();
        return true;
    case ID_VIEW_STATUS_BAR:
        state.checkable = true;
        state.checked = !statusBar()->isHidden();
        return true;
    case ID_WINDOW_CASCADE:
    case ID_WINDOW_TILE_HORZ:
    case ID_WINDOW_TILE_VERT:
    case ID_WINDOW_ARRANGE: state.enabled = !mdiArea_->subWindowList().isEmpty(); return true;
    case ID_VIEW_FULL_SCREEN:
        state.checkable = true;
        state.checked = fullScreen->IsOn();
        return true;
    default: return false;
    }
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    if (closing_) {
        event->ignore();
        return;
    }
    closing_ = true;
    // Ask every port once; none goes away while this loop runs.
    for (CChildFrame* port : Ports())
        port->RequestClose();
    // The ports end on their own threads; each window goes when its pump reports the stop.
    while (portCount > 0)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    closing_ = false;
    event->accept();
}

void CMainFrame::Exit()
{
    if (close())
        QCoreApplication::quit();
}

void CMainFrame::Terminate()
{
    // Ports must not go while a dialog's caller still runs: it may use them once the dialog
    // returns. Cancel the innermost dialog and come back from the loop that opened it.
    if (QWidget* modal = QApplication::activeModalWidget()) {
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->done(QDialog::Rejected);
        else
            modal->close();
        QMetaObject::invokeMethod(this, &CMainFrame::Terminate, Qt::QueuedConnection);
        return;
    }
    Exit();
}

} // namespace tembrel

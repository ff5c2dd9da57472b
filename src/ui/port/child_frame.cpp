/*
 * Hosts one port in an MDI child window: it owns the port session, the view and the document, and
 * builds the tool bar, status bar and two docking bars around the view. Create runs the settings
 * dialog and builds the bars. OnInitialUpdate must come after it, since it fills the status panes
 * and starts the session. Session signals feed the caption, the display, the message count and the
 * line-loss notice. Commands travel a chain of view, session, frame, document and the host's
 * targets. Closing goes through the session, whose stopped signal releases the serial line and has
 * the host destroy the frame.
 */
#include "ui/port/child_frame.h"

#include "engine/local_address.h"
#include "engine/port_kind_table.h"
#include "engine/window_messages.h"
#include "res/command_ids.h"
#include "res/resource_access.h"
#include "res/resource_ids.h"
#include "res/string_table.h"
#include "res/toolbar_builder.h"
#include "ui/controls/gbk_text.h"
#include "ui/controls/hover_state.h"
#include "ui/controls/icon_menu.h"
#include "ui/dialogs/display_settings_dialog.h"
#include "ui/dialogs/receive_settings_dialog.h"
#include "ui/dialogs/send_settings_dialog.h"
#include "ui/port/line_loss_notice.h"
#include "ui/port/port_caption.h"
#include "ui/port/port_host.h"
#include "ui/port/port_kind_ui.h"
#include "ui/port/port_session.h"
#include "ui/port/progress_bar.h"
#include "ui/port/quick_send_dialog.h"
#include "ui/port/separated_send_dialog.h"
#include "ui/port/tembrel_doc.h"
#include "ui/port/tembrel_view.h"
#include "ui/port/traffic_panes.h"

#include <QCloseEvent>
#include <QDockWidget>
#include <QLabel>
#include <QLayout>
#include <QMdiSubWindow>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QToolBar>
#include <QToolButton>

namespace tembrel {
namespace {

// While the limit is on, the display is emptied once it holds more than this many bytes.
constexpr qint64 DisplayLimit = 65535;
// The gauge moves every this many counted messages.
constexpr int GaugeStepEvery = 50;
const QColor GaugeColour(50, 135, 50);

// Pane widths of the status bar, in average character widths of its font.
constexpr int CountLabelWidth = 35;
// Each width is multiplied by the average character width and divided by 4, so with 8-pixel
// characters the count pane is 100 * 8 / 4 = 200 pixels wide.
constexpr int CountPaneWidth = 100;
constexpr int LimitPaneWidth = 50;

// The docking bars' default size.
const QSize DockDefaultSize(140, 30);

} // namespace

// The session is built from the kind and the host's local IP text parsed in host order;
// settings.portKind is set only in the body, after the initialisers.
CChildFrame::CChildFrame(CPortHost& host, PortKind kind)
    : host_(host),
      session_(std::make_unique<CPortSession>(kind, ParseHostOrderAddress(host.LocalIpText().toStdString()), host))
{
    settings.portKind = kind;
    // Closing the window must not delete the frame; PortStopped hands its end to the host through
    // DestroyPort.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowIcon(ResourceIcon(KindUi(kind).iconId));
    view_ = new CTembrelView;
    setCentralWidget(view_);
    document_ = new CTembrelDoc(*view_, host, this);
    ConnectSession();
}

CChildFrame::~CChildFrame()
{
    // Pairs with DisplayFrames::Request in CountMessages, withdrawing this frame before it is
    // destroyed.
    DisplayFrames::Cancel(this);
    // The port's threads end before the widgets they deliver to.
    view_->SetHeldTextSource(nullptr);
    session_.reset();
    // The line is released only if this frame still holds it; PortStopped clears the flag after
    // its own release, so the line is never released twice.
    if (holdsSerialLine_)
        host_.ReleaseSerialLine(SerialLineIndex(settings.portKind));
}

const SerialLineSettings& CChildFrame::SerialLine() const
{
    // Non-serial ports get one default record that lives for the whole program, so the returned
    // reference stays valid.
    static const SerialLineSettings none;
    if (!IsSerialKind(settings.portKind))
        return none;
    return host_.SerialLine(SerialLineIndex(settings.portKind));
}

void CChildFrame::ConnectSession()
{
    CPortSession* session = session_.get();
    connect(session, &CPortSession::textArrived, view_, &CTembrelView::TakeText);
    // The view pulls held text through this callback; the destructor clears it before destroying
    // the session the callback captures.
    view_->SetHeldTextSource([session] { session->DeliverHeld(); });
    connect(session, &CPortSession::separatedArrived, this, &CChildFrame::AppendSeparated);
    connect(session, &CPortSession::messagesArrived, this, &CChildFrame::CountMessages);
    // Settings are applied when the session asks for them, with the frame's settings and the line
    // record as they are at that moment.
    connect(session, &CPortSession::settingsDue, this,
            [this] { session_->ApplySettings(settings, SerialLine()); });
    connect(session, &CPortSession::stopped, this, &CChildFrame::PortStopped);
    connect(session, &CPortSession::lineLost, this, &CChildFrame::LineLost);
    connect(session, &CPortSession::lineRestored, this, &CChildFrame::LineRestored);
    connect(session, &CPortSession::connectionsChanged, this, &CChildFrame::ConnectionsChanged);
}

void CChildFrame::ConnectionsChanged()
{
    UpdateCaption();
    // Only kinds that choose a send target have the client list refreshed in the quick-send bar.
    if (quickSendDlg != nullptr && KindUi(settings.portKind).choosesSendTarget)
        quickSendDlg->SetSendTargets(session_->Engine().Connections().Clients());
}

void CChildFrame::OnInitialUpdate()
{
    InitStatusPanes();
    // InitStatusPanes writes into panes that BuildStatusBar created, so Create must have run
    // first.
    session_->Start(settings, SerialLine());
}

bool CChildFrame::Create()
{
    // With creating true, the dialog returns false only for a kind missing from the kind table;
    // cancelling still creates the port with its settings unchanged.
    if (!RunSettingsDialog(true))
        return false;
    host_.ChangePortCount(+1);
    BuildToolBar();
    BuildStatusBar();
    BuildDockingBars();
    return true;
}

void CChildFrame::Attach(QMdiSubWindow* subWindow)
{
    subWindow_ = subWindow;
    subWindow->setWindowIcon(windowIcon());
    // The filter intercepts the sub-window's Close so that closing goes through the session.
    subWindow->installEventFilter(this);
}

bool CChildFrame::RunSettingsDialog(bool creating)
{
    if (FindKindRow(static_cast<int>(settings.portKind)) == nullptr)
        return false;
    switch (KindUi(settings.portKind).dialog) {
    case SettingsDialogKind::Receive:
        if (!receiveSettingsDlg)
            receiveSettingsDlg = std::make_unique<CReceiveSettingsDlg>(host_.DialogParent());
        // Cancel on an existing port returns false, so OnCommand posts no new settings; while
        // creating, the unchanged settings are kept.
        if (!receiveSettingsDlg->Run(settings) && !creating)
            return false;
        break;
    case SettingsDialogKind::Send:
        if (!sendSettingsDlg)
            sendSettingsDlg = std::make_unique<CSendSettingsDlg>(host_.DialogParent());
        if (IsSerialKind(settings.portKind)) {
            const int line = SerialLineIndex(settings.portKind);
            // Counted per port, so a second port on the line cannot free it for the first.
            if (!holdsSerialLine_) {
                host_.AcquireSerialLine(line);
                holdsSerialLine_ = true;
            }
            // The send dialog edits the shared line record through the pointer; whether it is
            // accepted or cancelled, this branch goes on and returns true.
            sendSettingsDlg->Run(settings, &host_.SerialLine(line));
        } else {
            sendSettingsDlg->Run(settings);
        }
        break;
    }
    lineDevice_.clear(); // the settings name the device again
    // An imported message file may bring the quick-send bar's line ending.
    if (quickSendDlg != nullptr)
        quickSendDlg->SetLineEnding(settings.talk.quickSend.lineEnding);
    UpdateCaption();
    return true;
}

SerialLineSettings CChildFrame::ShownLine() const
{
    SerialLineSettings line = SerialLine();
    // A device reported by LineRestored replaces the record's path for display until the next
    // settings run clears lineDevice_.
    if (!lineDevice_.isEmpty())
        line.devicePath = lineDevice_.toStdString();
    return line;
}

void CChildFrame::UpdateCaption()
{
    // The caption is built from the settings and the shown line, then the connection status for
    // kinds with connections, then a disconnected mark while the line is lost.
    QString caption = PortCaption(settings, ShownLine());
    if (KindRow(settings.portKind).connections)
        caption += ConnectionCaption(session_->Engine().Connections().Status());
    if (lineLost_)
        caption += ResourceString(ids::IDS_CAPTION_DISCONNECTED);
    setWindowTitle(caption);
}

QString CChildFrame::SerialPortName() const
{
    return tembrel::SerialPortName(settings.portKind, QString::fromStdString(ShownLine().devicePath));
}

void CChildFrame::LineLost(const QString& message)
{
    lineLost_ = true;
    UpdateCaption();
    if (!lineNotice_)
        lineNotice_ = new CLineLossNotice(window());
    lineNotice_->Lost(SerialPortName(), message);
}

void CChildFrame::LineRestored(const QString& device)
{
    lineLost_ = false;
    // The device the line came back on is kept, so the caption and notice name it.
    lineDevice_ = device;
    UpdateCaption();
    // A restore with no earlier loss has no notice to update.
    if (lineNotice_)
        lineNotice_->Restored(SerialPortName());
}

void CChildFrame::BuildToolBar()
{
    toolBar = new QToolBar(this);
    toolBar->setObjectName(QString::number(AFX_IDW_TOOLBAR));
    toolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // Each tool bar button gets an action carrying its command id in data(). The action is kept in
    // toolBarActions_ so ToolBarAction and UpdateToolBar can find it, and triggering it runs the
    // command through the chain.
    FillToolBar(toolBar, IDR_PORT_TOOLBAR, [this](int id) {
        auto* action = new QAction(this);
        action->setData(id);
        connect(action, &QAction::triggered, this, [this, id] { RunCommand(id); });
        toolBarActions_.push_back(action);
        return action;
    });
    addToolBar(Qt::TopToolBarArea, toolBar);

    // "保存" and "清除" carry drop-down arrows with menus 195 and 200.
    const auto addDropDown = [this](std::unique_ptr<CIconMenu>& menu, int menuId, int buttonCommand) {
        // The menu is owned by the given member; when its first popup is missing, the button gets
        // no drop-down.
        menu = std::make_unique<CIconMenu>(this);
        menu->LoadMenu(menuId);
        QMenu* popup = menu->Popup(0);
        if (popup == nullptr)
            return;
        for (QAction* item : popup->actions()) {
            const int id = CIconMenu::CommandIdOf(item);
            // Items whose command id is 0 get no prompt and no handler.
            if (id != 0) {
                item->setStatusTip(CommandPrompt(id));
                connect(item, &QAction::triggered, this, [this, id] { RunCommand(id); });
            }
        }
        // MenuButtonPopup keeps a click on the button itself running its command, while the arrow
        // opens the menu.
        if (auto* button = qobject_cast<QToolButton*>(toolBar->widgetForAction(ToolBarAction(buttonCommand)))) {
            button->setMenu(popup);
            button->setPopupMode(QToolButton::MenuButtonPopup);
            FollowPointerAfterDropDown(button, popup);
        }
    };
    addDropDown(saveDropDown_, IDR_SAVE_DROPDOWN, ID_FILE_SAVE);
    addDropDown(clearDropDown_, IDR_CLEAR_DROPDOWN, ID_DISPLAY_CLEAR);
}

QAction* CChildFrame::ToolBarAction(int commandId) const
{
    for (QAction* action : toolBarActions_)
        if (action->data().toInt() == commandId)
            return action;
    return nullptr;
}

void CChildFrame::BuildStatusBar()
{
    statusBar_ = new QStatusBar(this);
    statusBar_->setObjectName(QString::number(AFX_IDW_STATUS_BAR));
    statusBar_->setSizeGripEnabled(false);
    // Every pane width is scaled by this character width, so the panes follow the status bar's
    // font.
    const int charWidth = statusBar_->fontMetrics().averageCharWidth();
    gaugePane_ = new QWidget(statusBar_);
    auto* countLabel = new QLabel(QStringLiteral("报文数"), statusBar_);
    countLabel->setMinimumWidth(CountLabelWidth * charWidth / 4);
    countPane_ = new QLabel(statusBar_);
    countPane_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // The count changes with the traffic: a pane of fixed size that paints its own background
    // redraws alone, without a new layout of the window or a repaint of what lies beneath.
    countPane_->setFixedSize(CountPaneWidth * charWidth / 4, countPane_->sizeHint().height());
    countPane_->setAutoFillBackground(true);
    limitPane_ = new QLabel(ResourceString(ids::IDS_BUFFER_LIMITED), statusBar_);
    limitPane_->setMinimumWidth(LimitPaneWidth * charWidth / 4);
    limitPane_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // Stretch 1 gives the gauge pane all the spare width; the other panes keep their own sizes.
    statusBar_->addPermanentWidget(gaugePane_, 1);
    statusBar_->addPermanentWidget(countLabel);
    statusBar_->addPermanentWidget(countPane_);
    statusBar_->addPermanentWidget(limitPane_);
    // Replies are timed on a port that sends what it then waits an answer to.
    const bool timesReplies = KindRow(settings.portKind).receives && KindSends(settings.portKind);
    // The state callback holds a reference into the session, valid as long as session_ is; reply
    // times are shared only when timesReplies is set.
    trafficPanes_ = new CTrafficPanes(statusBar_, settings.portKind, session_->Engine().SharedCounters(),
                                      [&recording = session_->Recording()] { return recording.State(); },
                                      timesReplies ? session_->Engine().SharedReplyTimes() : nullptr);
    connect(session_.get(), &CPortSession::recordingChanged, trafficPanes_, &CTrafficPanes::Refresh);
    // When the panes grow, the window may have to widen so the status bar is not cut off.
    connect(trafficPanes_, &CTrafficPanes::grew, this, &CChildFrame::MakeRoomForStatusBar);
    setStatusBar(statusBar_);
}

void CChildFrame::MakeRoomForStatusBar()
{
    if (subWindow_ == nullptr || statusBar_->isHidden())
        return; // a window not yet placed is given its minimum size when it is
    statusBar_->layout()->activate(); // the minimum with the pane's new size
    // The bar spans the window; laid out, it takes at least its minimum even where the
    // window is narrower and cuts it off.
    const int lacking = statusBar_->minimumSizeHint().width() - width();
    // A bar needing 620 pixels in a 600-pixel frame widens the sub-window by 20; a window already
    // wide enough is left alone.
    if (lacking > 0)
        subWindow_->resize(subWindow_->width() + lacking, subWindow_->height());
}

void CChildFrame::BuildDockingBars()
{
    const auto makeBar = [this](int titleId, QWidget* client, Qt::DockWidgetArea area) {
        auto* bar = new QDockWidget(ResourceString(titleId), this);
        bar->setObjectName(ResourceString(titleId));
        bar->setWidget(client);
        // A client is resized to at least 140 by 30 before docking, and larger if its size hint
        // asks for more.
        client->resize(client->sizeHint().expandedTo(DockDefaultSize));
        addDockWidget(area, bar);
        return bar;
    };
    quickSendDlg = new CQuickSendDlg;
    quickSendDlg->SetLineEnding(settings.talk.quickSend.lineEnding);
    connect(quickSendDlg, &CQuickSendDlg::quickSend, this, &CChildFrame::OnQuickSend);
    if (KindUi(settings.portKind).choosesSendTarget) {
        // The target list starts empty; ConnectionsChanged fills it as clients connect and leave.
        quickSendDlg->SetSendTargets({});
        connect(quickSendDlg, &CQuickSendDlg::sendTargetChosen, this,
                [this](std::optional<sockaddr_in> client) { session_->Engine().Connections().SetSendTarget(client); });
    }
    quickSendBar = makeBar(ids::IDS_QUICK_SEND_BAR_TITLE, quickSendDlg, Qt::BottomDockWidgetArea);
    separatedDlg = new CSeparatedSendDlg;
    // Sent and received messages read alike: the display's font, taken as set, since a font
    // that only inherits would give way to the pane's template font.
    QFont displayFont = view_->font();
    displayFont.setResolveMask(QFont::AllPropertiesResolved);
    separatedDlg->TextEdit()->setFont(displayFont);
    separatedBar = makeBar(ids::IDS_SEPARATED_BAR_TITLE, separatedDlg, Qt::LeftDockWidgetArea);

    const PortKind kind = settings.portKind;
    // Bars of kinds that do not send, or are not streams, are still built but hidden, so the view
    // commands and their update handlers can reach them.
    if (!KindSends(kind))
        quickSendBar->hide();
    if (!KindIsStream(kind))
        separatedBar->hide();
    // Sent data is separated only while the separated bar is shown; ToggleSeparated and
    // OnUpdateCommand keep this flag in step with the bar.
    session_->Engine().separateSent.store(KindIsStream(kind) ? 1 : 0);
}

void CChildFrame::InitStatusPanes()
{
    countPane_->setText(QStringLiteral("0"));
    bufferGauge = new CProgressBar;
    // The gauge runs up to the display limit, and its colour is set only when Create succeeds.
    if (bufferGauge->Create(ResourceString(ids::IDS_BUFFER_GAUGE_LABEL), 100, static_cast<int>(DisplayLimit), false,
                            gaugePane_))
        bufferGauge->SetBarColour(GaugeColour);
}

void CChildFrame::CountMessages(int count)
{
    // The gauge steps whenever the count crosses a multiple of 50. Going from 48 to 53 messages
    // steps once, by the display's growth in bytes since the last step.
    const int before = messageCount;
    messageCount += count;
    if (bufferLimited == 1) {
        const qint64 length = view_->DisplayLength();
        // Past 65535 bytes, the display and count are emptied, and ResetMessageCount also puts the
        // gauge back to 0.
        if (length > DisplayLimit) {
            ResetMessageCount();
            view_->ClearDisplay();
        }
        if (messageCount / GaugeStepEvery != before / GaugeStepEvery) {
            // A display that shrank since the last step, e.g. after a clear, restarts the measure
            // from 0 so the step is not negative.
            if (length < lastGaugeLength)
                lastGaugeLength = 0;
            bufferGauge->SetStep(static_cast<int>(length - lastGaugeLength));
            bufferGauge->StepIt();
            lastGaugeLength = length;
        }
    }
    // The count pane is updated on the next display frame, not on every batch of messages.
    DisplayFrames::Request(this);
}

void CChildFrame::OnDisplayFrame() { countPane_->setText(QString::number(messageCount)); }

void CChildFrame::ResetMessageCount()
{
    bufferGauge->SetPos(0);
    messageCount = 0;
    countPane_->setText(QStringLiteral("0"));
}

void CChildFrame::SetBufferUnlimited()
{
    // While unlimited, the gauge is shown full.
    bufferGauge->SetPos(static_cast<int>(DisplayLimit));
    limitPane_->setText(ResourceString(ids::IDS_BUFFER_UNLIMITED));
    bufferLimited = 0;
}

void CChildFrame::SetBufferLimited()
{
    limitPane_->setText(ResourceString(ids::IDS_BUFFER_LIMITED));
    const qint64 length = view_->DisplayLength();
    // While limited, the gauge shows the current length, or 0 when the display is already past the
    // limit and will be emptied at the next count.
    bufferGauge->SetPos(length > DisplayLimit ? 0 : static_cast<int>(length));
    bufferLimited = 1;
}

void CChildFrame::AppendSeparated(const QByteArray& text)
{
    separatedDlg->Append(FromGbk(text));
}

void CChildFrame::RunDisplaySettings()
{
    if (!displaySettingsDlg_)
        displaySettingsDlg_ = std::make_unique<CDisplaySettingsDlg>(host_.DialogParent());
    PortEngine& engine = session_->Engine();
    DisplaySettings display = engine.GetDisplaySettings();
    // The dialog gets the port kind from the engine, whatever the stored display record holds.
    display.portKind = engine.portKind;
    if (displaySettingsDlg_->Run(display))
        engine.SetDisplaySettings(display);
    // The limit state is reapplied from the engine even after Cancel, so the panes and gauge
    // always match it.
    if (engine.GetDisplaySettings().noDisplayLimit)
        SetBufferUnlimited();
    else
        SetBufferLimited();
}

void CChildFrame::ClearDisplay()
{
    ResetMessageCount();
    view_->ClearDisplay();
}

void CChildFrame::RequestClose()
{
    // The port is activated and the close goes through the session; the window goes only when the
    // session signals stopped.
    host_.ActivatePort(this);
    session_->OnCommand(ID_PORT_CLOSE);
}

void CChildFrame::PortStopped()
{
    // A second stopped signal must not release the line or destroy the frame again.
    if (stopping_)
        return;
    stopping_ = true;
    // The window goes while the pointer may still rest on one of its buttons ("关闭"): no
    // leave event will take that button's prompt away.
    if (showsPrompt_)
        host_.ShowPrompt(QString());
    if (holdsSerialLine_) {
        host_.ReleaseSerialLine(SerialLineIndex(settings.portKind));
        holdsSerialLine_ = false;
    }
    host_.DestroyPort(this);
}

void CChildFrame::OnQuickSend(bool hex, const QByteArray& text)
{
    host_.ActivatePort(this);
    quickSendText = text;
    // The bar's line ending is the port's quick-send field, which the engine adds.
    if (settings.talk.quickSend.lineEnding != quickSendDlg->lineEnding()) {
        settings.talk.quickSend.lineEnding = quickSendDlg->lineEnding();
        session_->Engine().SetQuickSendFields(settings.talk.quickSend);
    }
    session_->Engine().QuickSend(hex ? TextFormat::Hex : TextFormat::Ascii,
                              std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
}

void CChildFrame::ToggleSeparated()
{
    if (!KindIsStream(settings.portKind))
        return;
    separatedBar->setVisible(separatedBar->isHidden());
    // The flag is read back from the bar after toggling, so it matches what is actually shown.
    session_->Engine().separateSent.store(separatedBar->isHidden() ? 0 : 1);
}

void CChildFrame::AppendCommandChain(std::vector<CCommandTarget*>& chain)
{
    chain.push_back(view_);
    chain.push_back(session_.get());
    chain.push_back(this);
    chain.push_back(document_);
}

void CChildFrame::RunCommand(int id)
{
    std::vector<CCommandTarget*> chain;
    AppendCommandChain(chain);
    host_.AppendHostChain(chain);
    RouteCommand(chain, id);
    // Tool bar states are refreshed after each command, since the command may have toggled a bar
    // or changed what is enabled.
    UpdateToolBar();
}

void CChildFrame::UpdateToolBar()
{
    std::vector<CCommandTarget*> chain;
    AppendCommandChain(chain);
    host_.AppendHostChain(chain);
    for (QAction* action : toolBarActions_)
        ShowCommandState(action, UpdateCommand(chain, action->data().toInt()));
}

bool CChildFrame::OnCommand(int id)
{
    switch (id) {
    case ID_PORT_SETTINGS:
        // New settings are posted to the session only when the dialog returned true.
        if (RunSettingsDialog(false))
            session_->PostMessage(UM_APPLY_SETTINGS);
        return true;
    case ID_DISPLAY_SETTINGS: RunDisplaySettings(); return true;
    case ID_DISPLAY_CLEAR: ClearDisplay(); return true;
    case ID_FILE_NEW: host_.NewPort(); return true;
    case ID_VIEW_QUICK_SEND_BAR:
        if (KindSends(settings.portKind))
            quickSendBar->setVisible(quickSendBar->isHidden());
        return true;
    case ID_VIEW_SEPARATED: ToggleSeparated(); return true;
    case ID_SEPARATED_CLEAR: separatedDlg->Clear(); return true;
    case ID_VIEW_TOOLBAR: toolBar->setVisible(toolBar->isHidden()); return true;
    case ID_VIEW_STATUS_BAR:
        statusBar_->setVisible(statusBar_->isHidden());
        // Showing the bar may need a wider window; when the bar is hidden, MakeRoomForStatusBar
        // returns at once.
        MakeRoomForStatusBar();
        return true;
    default: return false;
    }
}

bool CChildFrame::OnUpdateCommand(int id, CommandState& state)
{
    switch (id) {
    case ID_PORT_SETTINGS:
    case ID_FILE_NEW:
    case ID_SEPARATED_CLEAR:
    case ID_DISPLAY_SETTINGS:
    // These commands count as handled, with the state left as it arrived.
    case ID_DISPLAY_CLEAR: return true;
    case ID_VIEW_QUICK_SEND_BAR:
        state.checkable = true;
        state.checked = !quickSendBar->isHidden();
        return true;
    case ID_VIEW_SEPARATED: {
        const bool stream = KindIsStream(settings.portKind);
        state.enabled = stream;
        state.checkable = true;
        state.checked = !separatedBar->isHidden();
        // The separation follows the bar however it was shown or hidden (its own close box).
        if (stream)
            session_->Engine().separateSent.store(separatedBar->isHidden() ? 0 : 1);
        return true;
    }
    case ID_VIEW_TOOLBAR:
        state.checkable = true;
        state.checked = !toolBar->isHidden();
        return true;
    case ID_VIEW_STATUS_BAR:
        state.checkable = true;
        state.checked = !statusBar_->isHidden();
        return true;
    default: return false;
    }
}

bool CChildFrame::event(QEvent* event)
{
    // Prompts of this window's buttons go to the main window's message pane.
    if (event->type() == QEvent::StatusTip) {
        const QString tip = static_cast<QStatusTipEvent*>(event)->tip();
        // Remembers whether a prompt is showing, so PortStopped can clear it when the window
        // disappears under the pointer.
        showsPrompt_ = !tip.isEmpty();
        host_.ShowPrompt(tip);
        return true;
    }
    return QMainWindow::event(event);
}

bool CChildFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == subWindow_ && event->type() == QEvent::Close) {
        // The close is refused here; the window goes only once the session has stopped and the
        // host destroys the frame.
        event->ignore();
        RequestClose();
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

} // namespace tembrel

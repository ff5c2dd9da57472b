#pragma once
// A port window: a QMainWindow hosted in a QMdiSubWindow of the main window. It owns the
// port's settings, its toolbar (130), its status bar (four panes, then the traffic panes),
// the two docking bars ("快捷发送" at the bottom, "分离显示发送报文" at the left), the port's
// session (its engine and recording), the view that shows its text, and the document. It
// wires the session's deliveries to the view and the panes.
//
// Closing never closes the window at once: RequestClose asks the port to stop, and the
// window goes only when the port has stopped (PortStopped). User-interface thread only.

#include "engine/port_settings.h"
#include "ui/port/command_target.h"
#include "ui/port/display_frames.h"

#include <QByteArray>
#include <QMainWindow>

#include <memory>

class QAction;
class QDockWidget;
class QLabel;
class QMdiSubWindow;
class QToolBar;

namespace tembrel {

class CDisplaySettingsDlg;
class CIconMenu;
class CLineLossNotice;
class CPortHost;
class CPortSession;
class CProgressBar;
class CQuickSendDlg;
class CReceiveSettingsDlg;
class CSendSettingsDlg;
class CSeparatedSendDlg;
class CTembrelDoc;
class CTembrelView;
class CTrafficPanes;

class CChildFrame : public QMainWindow, public CCommandTarget, public DisplayFrameClient {
    Q_OBJECT
public:
    CChildFrame(CPortHost& host, PortKind kind);
    ~CChildFrame() override;

    // The creation steps: the settings dialog (false: the window must not be created), the
    // port count, the bars. Call once, before the window is shown.
    bool Create();
    // After the window is built: its status panes, then the port starts.
    void OnInitialUpdate();
    // The sub-window that hosts this frame; close requests there come to RequestClose.
    void Attach(QMdiSubWindow* subWindow);
    QMdiSubWindow* SubWindow() const { return subWindow_; }

    // Runs the settings dialog of the port's kind and writes the caption. False when nothing
    // is to be applied (a kind outside 0..3; a cancelled receive dialog on a running port).
    bool RunSettingsDialog(bool creating);

    // Activates the window and asks the port to stop; the window stays until it has stopped.
    void RequestClose();
    // The port has stopped: free its serial line and close the window.
    void PortStopped();
    // The serial device has vanished: say so without holding anyone up (`message` with its
    // reason, after the port's name and device), and mark the caption until LineRestored. A
    // box still open from an earlier loss takes the new text instead of a second box.
    void LineLost(const QString& message);
    // The line is open again, on `device` (an adapter found by its identity may have another
    // name): the caption shows it, and the box says the line is back and closes soon.
    void LineRestored(const QString& device);
    CLineLossNotice* LineNotice() const { return lineNotice_; }
    // A TCP port's connections changed: its caption, and a server's send targets.
    void ConnectionsChanged();
    bool IsLineLost() const { return lineLost_; }

    // Status statistics. Every message is counted at once (`count` of them together when a
    // frame shows them all); the count pane shows it at the next display frame.
    void InitStatusPanes();
    void CountMessages(int count);
    void ResetMessageCount();
    void SetBufferUnlimited();
    void SetBufferLimited();

    // Text for the separated send display (GBK bytes).
    void AppendSeparated(const QByteArray& text);

    // The record of the port's serial line (a default record for UDP ports).
    const SerialLineSettings& SerialLine() const;

    // Refreshes the toolbar's buttons from the update handlers.
    void UpdateToolBar();
    // The chain a command of this window travels: view, window, document.
    void AppendCommandChain(std::vector<CCommandTarget*>& chain);

    CTembrelView& View() const { return *view_; }
    CPortSession& Session() const { return *session_; }
    CTembrelDoc& Document() const { return *document_; }
    CPortHost& Host() const { return host_; }
    PortKind portKind() const { return settings.portKind; }

    // CCommandTarget.
    bool OnCommand(int id) override;
    bool OnUpdateCommand(int id, CommandState& state) override;

    // DisplayFrameClient: the count pane.
    void OnDisplayFrame() override;

    // Panes and bars, for the main window and tests.
    QToolBar* ToolBar() const { return toolBar; }
    QStatusBar* StatusBar() const { return statusBar_; }
    QLabel* CountPane() const { return countPane_; }
    QLabel* LimitPane() const { return limitPane_; }
    CProgressBar* BufferGauge() const { return bufferGauge; }
    CTrafficPanes* TrafficPanes() const { return trafficPanes_; }
    QDockWidget* QuickSendBar() const { return quickSendBar; }
    QDockWidget* SeparatedBar() const { return separatedBar; }
    CQuickSendDlg* QuickSendDlg() const { return quickSendDlg; }
    CSeparatedSendDlg* SeparatedDlg() const { return separatedDlg; }
    QAction* ToolBarAction(int commandId) const;

    PortSettings settings;
    int bufferLimited = 1;
    int messageCount = 0;
    qint64 lastGaugeLength = 0;
    QByteArray quickSendText;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildToolBar();
    void BuildStatusBar();
    // Widens the window by what its status bar lacks, so that no pane is cut off.
    void MakeRoomForStatusBar();
    void BuildDockingBars();
    void ToggleSeparated();
    void OnQuickSend(bool hex, const QByteArray& text);
    void RunCommand(int id);
    void RunDisplaySettings();
    void ClearDisplay();
    void ConnectSession();

    CPortHost& host_;
    std::unique_ptr<CPortSession> session_;
    CTembrelView* view_;
    CTembrelDoc* document_;
    QMdiSubWindow* subWindow_ = nullptr;

    QToolBar* toolBar = nullptr;
    QStatusBar* statusBar_ = nullptr;
    QWidget* gaugePane_ = nullptr;
    QLabel* countPane_ = nullptr;
    QLabel* limitPane_ = nullptr;
    CProgressBar* bufferGauge = nullptr;
    CTrafficPanes* trafficPanes_ = nullptr;
    QDockWidget* quickSendBar = nullptr;
    CQuickSendDlg* quickSendDlg = nullptr;
    QDockWidget* separatedBar = nullptr;
    CSeparatedSendDlg* separatedDlg = nullptr;
    std::unique_ptr<CIconMenu> saveDropDown_;
    std::unique_ptr<CIconMenu> clearDropDown_;
    std::vector<QAction*> toolBarActions_;
    std::unique_ptr<CSendSettingsDlg> sendSettingsDlg;
    std::unique_ptr<CReceiveSettingsDlg> receiveSettingsDlg;
    std::unique_ptr<CDisplaySettingsDlg> displaySettingsDlg_;

    void UpdateCaption();
    // The line's record, naming the device the line has open.
    SerialLineSettings ShownLine() const;
    QString SerialPortName() const; // "串口收发COM1 /dev/ttyUSB0"

    bool holdsSerialLine_ = false;
    bool stopping_ = false;
    bool showsPrompt_ = false;  // the main window's message pane shows a prompt of this window
    bool lineLost_ = false;
    QString lineDevice_; // the device the line has open when not the one the settings name
    CLineLossNotice* lineNotice_ = nullptr;
};

} // namespace tembrel

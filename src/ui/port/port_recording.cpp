/*
 * Turns the record command into an engine capture. Toggle asks for a file and its form, and Start
 * begins the capture or reports its failure in a message box. Stop and Running pass straight to
 * the engine, so whether a capture runs is the engine's state, and State measures counts from a
 * snapshot taken at start.
 */
#include "ui/port/port_recording.h"

#include "engine/port_engine.h"
#include "res/resource_access.h"
#include "res/string_table.h"
#include "ui/controls/message_box.h"
#include "ui/port/port_host.h"
#include "ui/port/save_file_dialog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <system_error>

namespace tembrel {
namespace {

// The name proposed for a first recording; the dialog adds the suffix of the chosen form.
const QString ProposedName = QStringLiteral("报文记录");

// Indexed by the kind the save dialog returns, so its order matches the kinds array built in
// Toggle: 0 is pcapng, 1 is text log.
constexpr CaptureFormat KindFormats[] = {CaptureFormat::Pcapng, CaptureFormat::TextLog};

} // namespace

// The suffix wins over the chosen kind. For "trace.LOG", the lowercased "log" gives TextLog even
// when pcapng was chosen, while an unknown suffix such as "x.bin" keeps the choice.
CaptureFormat RecordingFormat(const QString& path, CaptureFormat chosen)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("pcapng"))
        return CaptureFormat::Pcapng;
    if (suffix == QLatin1String("txt") || suffix == QLatin1String("log"))
        return CaptureFormat::TextLog;
    return chosen;
}

CPortRecording::CPortRecording(PortEngine& engine, CPortHost& host) : engine_(engine), host_(host) {}

void CPortRecording::Toggle()
{
    if (Running()) {
        Stop();
        return;
    }
    const SaveFileKind kinds[] = {{ResourceString(ids::IDS_FILTER_PCAPNG), QStringLiteral("pcapng")},
                                  {ResourceString(ids::IDS_FILTER_TEXT_LOG), QStringLiteral("txt")}};
    // A later recording proposes the last path again rather than the default name.
    const auto choice = AskSaveFileName(host_.DialogParent(), kinds, path_.isEmpty() ? ProposedName : path_);
    if (choice)
        Start(choice->path, RecordingFormat(choice->path, KindFormats[choice->kind]));
}

bool CPortRecording::Start(const QString& path, CaptureFormat format)
{
    // Both kinds of failure end up as one error code, and zero means the capture started.
    int error = 0;
    try {
        engine_.StartCapture(QFile::encodeName(path).toStdString(), format);
    } catch (const CaptureFileError& failure) {
        error = failure.errorCode;
    } catch (const std::system_error& failure) { // no thread for the writer
        error = failure.code().value();
    }
    if (error != 0) {
        ShowMessage(host_.DialogParent(),
                    MessageText(ids::IDS_RECORD_FILE_FAILED, error).arg(QDir::toNativeSeparators(path)));
        return false;
    }
    path_ = path;
    // Counts in State are differences from this snapshot, so a recording shows only what it
    // captured itself: 1500 captured now against 1200 at start shows 300.
    atStart_ = engine_.Counters().Read();
    return true;
}

void CPortRecording::Stop() { engine_.StopCapture(); }

bool CPortRecording::Running() const { return engine_.Capturing(); }

RecordingState CPortRecording::State() const
{
    RecordingState state;
    if (!Running())
        return state;
    const PortCounts now = engine_.Counters().Read();
    state.path = path_;
    state.recorded = now.captured - atStart_.captured;
    state.lost = now.droppedCapture - atStart_.droppedCapture;
    state.writeError = engine_.CaptureWriteError();
    return state;
}

} // namespace tembrel

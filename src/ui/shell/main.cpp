// tembrel: the desktop program.
#include "engine/stop_signals.h"
#include "ui/shell/tembrel_app.h"

#include <QApplication>

#include <csignal>
#include <cstdio>
#include <cstring>

namespace {

constexpr const char* kHelp =
    "Usage: tembrel [--help | --version] [Qt options]\n"
    "\n"
    "The tembrel desktop program: UDP receive, UDP send and serial ports, each in a\n"
    "window of its own, opened from the menu. tembrel-cli runs a port without a window.\n"
    "\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "Qt's own options are accepted as well, e.g. -platform offscreen, -style fusion.\n";

} // namespace

int main(int argc, char** argv)
{
    // Answered before Qt starts, so neither needs a display.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            std::fputs(kHelp, stdout);
            return std::fflush(stdout) == 0 ? 0 : 1;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("tembrel %s\n", TEMBREL_VERSION);
            return std::fflush(stdout) == 0 ? 0 : 1;
        }
    }
    // Before anything that takes time: a stop that comes early waits for the event loop.
    tembrel::InstallStopSignals();
    // A recording that reaches the file size limit is a failed write, said as such in its port
    // window, not the end of the program.
    ::signal(SIGXFSZ, SIG_IGN);
    QApplication application(argc, argv);
    tembrel::LoadQtTranslations();
    tembrel::CTembrelApp app;
    if (!app.InitInstance())
        return 1;
    app.EndOnStopSignals();
    return application.exec();
}

/*
 * Makes the pipe once, in a file-scope pair. The handler only writes one byte to it, and each call
 * hands back the read end for the caller's event loop.
 */
#include "engine/stop_signals.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace tembrel {
namespace {

int g_stopPipe[2] = {-1, -1};

void OnStopSignal(int)
{
    // errno is restored so the interrupted code never sees the write's error. A full non-blocking
    // pipe drops the byte, while bytes already wait.
    const int savedErrno = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_stopPipe[1], &byte, 1);
    errno = savedErrno;
}

} // namespace

int InstallStopSignals()
{
    if (g_stopPipe[0] >= 0)
        return g_stopPipe[0];
    if (::pipe2(g_stopPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        g_stopPipe[0] = g_stopPipe[1] = -1;
        return -1;
    }
    struct sigaction action{};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
    sigset_t stops;
    sigemptyset(&stops);
    sigaddset(&stops, SIGINT);
    sigaddset(&stops, SIGTERM);
    ::sigprocmask(SIG_UNBLOCK, &stops, nullptr);
    return g_stopPipe[0];
}

void DrainStopSignals(int fd)
{
    char buffer[64];
    while (::read(fd, buffer, sizeof buffer) > 0) {
    }
}

} // namespace tembrel

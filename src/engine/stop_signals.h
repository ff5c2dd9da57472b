#pragma once
// SIGINT and SIGTERM as events rather than deaths: their handler writes a byte into a pipe
// whose read end the program's event loop watches (tembrel-cli's poll, the window's
// QSocketNotifier), so a stop runs the orderly way: ports closed, recordings finished.

namespace tembrel {

// Installs the handler for both signals and unblocks them, should the parent have left them
// blocked. Call first thing: a stop that comes before the event loop runs waits in the pipe.
// Returns the pipe's read end (non-blocking, close-on-exec), the same on every call; -1 when
// no pipe could be made, and the signals then keep their default action.
int InstallStopSignals();

// Empties the read end after a stop was seen, so that it signals the next one only.
void DrainStopSignals(int fd);

} // namespace tembrel

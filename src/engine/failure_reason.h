#pragma once
// The reason shown with a failure message: the program's own words where the system's would
// mislead the user, else the system's text. One place for the desktop program and the CLI.

#include <string>

namespace tembrel {

// UTF-8 text for errno `osError` shown with failure message `stringId`; empty for 0.
// A serial line held by another program (EBUSY) says so.
std::string FailureReason(int stringId, int osError);

} // namespace tembrel

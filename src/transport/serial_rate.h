#pragma once
// The speed of an open serial line, set and read through termios2 so that any integer rate
// works (BOTHER), not only the B* table. Its own file because <asm/termbits.h>, which
// declares termios2, clashes with the <termios.h> that the rest of the driver uses.

namespace tembrel {

// Sets input and output speed of the tty `fd` to `baudRate` and reads it back. Returns 0, or
// an errno: that of the failing call, EINVAL for a rate of 0 or less or when the driver
// settled on a rate too far from the one asked for.
int SetLineRate(int fd, int baudRate);

// The rate the tty `fd` runs at as its driver reports it; 0 when it cannot be read or input
// and output speeds differ.
int ReadLineRate(int fd);

} // namespace tembrel

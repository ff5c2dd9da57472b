#pragma once
// The termios control bits of a character frame: data bits, parity, stop bits.

namespace tembrel {

// Sets `controlBits` to the CSIZE, PARENB/PARODD and CSTOPB bits of the frame and returns 0,
// or returns EINVAL for a frame Linux cannot give: data bits outside 5..8, or one and a half
// stop bits with other than 5 data bits. parityIndex 0 none, 1 even, 2 odd, others none;
// stopBitsIndex 0 one, 1 one and a half, 2 two, others one.
int FrameControlBits(int parityIndex, int stopBitsIndex, int dataBits, unsigned& controlBits);

} // namespace tembrel

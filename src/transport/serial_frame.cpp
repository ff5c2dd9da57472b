/*
 * Maps frame choices onto termios c_cflag bits. The data-bit width is checked first, so a bad
 * width returns EINVAL before parity or stop bits are looked at.
 */
#include "transport/serial_frame.h"

#include <cerrno>
#include <termios.h>

namespace tembrel {
namespace {

enum ParityIndex : int { ParityEven = 1, ParityOdd = 2 };
enum StopBitsIndex : int { StopBitsOneAndHalf = 1, StopBitsTwo = 2 };

static_assert(sizeof(tcflag_t) == sizeof(unsigned));

} // namespace

int FrameControlBits(int parityIndex, int stopBitsIndex, int dataBits, unsigned& controlBits)
{
    tcflag_t bits = 0;
    switch (dataBits) {
    case 5: bits = CS5; break;
    case 6: bits = CS6; break;
    case 7: bits = CS7; break;
    case 8: bits = CS8; break;
    default: return EINVAL;
    }
    // Any parity index other than 1 or 2 leaves PARENB clear, which means no parity.
    if (parityIndex == ParityEven)
        bits |= PARENB;
    else if (parityIndex == ParityOdd)
        bits |= PARENB | PARODD;
    if (stopBitsIndex == StopBitsOneAndHalf) {
        // Linux has no 1.5 stop bits: a UART asked for 2 with 5 data bits sends 1.5.
        if (dataBits != 5)
            return EINVAL;
        bits |= CSTOPB;
    } else if (stopBitsIndex == StopBitsTwo) {
        bits |= CSTOPB;
    }
    // controlBits is written only on success; after EINVAL the caller's value stays as it was.
    controlBits = bits;
    return 0;
}

} // namespace tembrel

#pragma once
// One serial line over termios: opened exclusively with the given speed, parity, stop bits,
// data bits and RTS mode; reads what has arrived without waiting; writes what the line takes,
// waiting for room in short slices that a stop request can end. A device that vanishes
// (unplugged adapter, pseudo-terminal whose master closed) marks the line lost: reads and
// writes then do nothing, and LostError() tells why. Used by one thread only, the serial
// worker that owns it.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace tembrel {

class CSerialLine {
public:
    CSerialLine() = default;
    CSerialLine(const CSerialLine&) = delete;
    CSerialLine& operator=(const CSerialLine&) = delete;
    ~CSerialLine(); // Close()

    // True when the line is open and configured. A line already open returns true and is
    // left as it is. On failure nothing stays open and LastOpenError() tells why.
    // parityIndex 0 none, 1 even, 2 odd (others: none); rtsMode 0 disabled (deasserted),
    // 1 enabled, 2 handshake, 3 toggle (others: unchanged); stopBitsIndex 0 one, 1 one and a
    // half (5 data bits only), 2 two (others: one); dataBits 5..8; any integer baud rate.
    // The line is raw: no echo, no line editing, no CR/LF translation; XON/XOFF flow control
    // in both directions only with `xonXoff` (RTS/CTS is rtsMode 2, handshake). A line
    // that another CSerialLine or another program holds (flock, TIOCEXCL) fails with EBUSY.
    // Toggle uses the driver's RS-485 mode (RTS raised while sending); a driver without it
    // fails the open. A setting the driver quietly refuses fails the open (EINVAL).
    // Pseudo-terminals have no wire: they always run 8 data bits without parity whatever
    // was asked, and have no modem lines, so RTS settings are skipped there.
    bool Open(const std::string& devicePath, int baudRate, int parityIndex, int rtsMode,
              int stopBitsIndex, int dataBits, bool xonXoff = false);
    bool Close(); // always true

    // At most `limit` bytes of what has arrived; 0 at once when nothing has (or the line is
    // closed or lost).
    int Read(std::uint8_t* buffer, int limit);

    // Asked between the slices of a wait: true ends the wait.
    using StopCheck = std::function<bool()>;
    // Writes `length` bytes as the line takes them and returns how many it took: all of
    // them, or fewer when the line took nothing for StallLimit, when `stop` asked to end,
    // or when the line was lost. Asks `stop` at least every WaitSlice while it waits.
    int Write(const std::uint8_t* data, int length, const StopCheck& stop = {});
    bool WriteByte(std::uint8_t byte); // true when the line took it

    // What ended a wait for input.
    enum class WaitResult { TimedOut, Readable, Woken, Lost };
    // Waits until data has arrived, `wakeFd` (an eventfd or pipe end; -1 for none) is
    // readable, the line is lost, or `timeout` has passed. Readable wins over Woken.
    WaitResult WaitForInput(int wakeFd, std::chrono::milliseconds timeout);

    bool IsOpen() const { return opened_; }
    // errno of the last failed Open (0 after a successful one).
    int LastOpenError() const { return lastOpenError_; }
    // True once the open line's device has vanished; LostError() is the system's reason
    // (EIO where the system gave none). Cleared by Close.
    bool IsLost() const { return lostError_ != 0; }
    int LostError() const { return lostError_; }

    // A write waits for room in slices this long, then tries again and asks its stop check.
    // (Pseudo-terminals do not always wake a writer when room appears.)
    static constexpr std::chrono::milliseconds WaitSlice{10};
    // A write gives up on a line that has taken nothing for this long.
    static constexpr std::chrono::milliseconds StallLimit{1000};

private:
    // Each returns 0 or the errno that makes Open fail.
    int OpenExclusive(const std::string& devicePath);
    int ConfigureFrame(unsigned frameBits, int rtsMode, bool xonXoff); // frameBits: FrameControlBits'
    int ApplyRtsMode(int rtsMode);
    void CloseDevice();
    void MarkLost(int error);
    int HangUpReason(); // errno of a hung-up line

    int fd_ = -1;
    bool opened_ = false;
    bool rtsToggleSet_ = false; // RS-485 mode switched on by Open, switched off by Close
    int lastOpenError_ = 0;
    int lostError_ = 0;
    bool hungUp_ = false; // the last wait saw a hang-up
};

} // namespace tembrel

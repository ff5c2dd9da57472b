#pragma once
// One serial line over termios: opened exclusively with the given speed, parity, stop bits,
// data bits and RTS mode; reads what has arrived without waiting; writes byte by byte with
// a bounded wait per byte. Used by one thread only, the serial worker that owns it.

#include <cstdint>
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
    // The line is raw: no echo, no line editing, no CR/LF translation, no XON/XOFF. A line
    // that another CSerialLine or another program holds (flock) fails with EWOULDBLOCK.
    // Toggle uses the driver's RS-485 mode (RTS raised while sending); a driver without it
    // fails the open. A setting the driver quietly refuses fails the open (EINVAL).
    // Pseudo-terminals have no wire: they always run 8 data bits without parity whatever
    // was asked, and have no modem lines, so RTS settings are skipped there.
    bool Open(const std::string& devicePath, int baudRate, int parityIndex, int rtsMode,
              int stopBitsIndex, int dataBits);
    bool Close(); // always true

    // At most `limit` bytes of what has arrived; 0 at once when nothing has.
    int Read(std::uint8_t* buffer, int limit);
    // Writes each byte with a bounded wait; `length` when open and length > 0, else 0.
    int Write(const std::uint8_t* data, int length);
    bool WriteByte(std::uint8_t byte); // always true

    bool IsOpen() const { return opened_; }
    // errno of the last failed Open (0 after a successful one).
    int LastOpenError() const { return lastOpenError_; }

private:
    // Each returns 0 or the errno that makes Open fail.
    int OpenExclusive(const std::string& devicePath);
    int ConfigureFrame(unsigned frameBits, int rtsMode); // frameBits: FrameControlBits'
    int ApplyRtsMode(int rtsMode);
    void CloseDevice();

    int fd_ = -1;
    bool opened_ = false;
    bool rtsToggleSet_ = false; // RS-485 mode switched on by Open, switched off by Close
    int lastOpenError_ = 0;
};

} // namespace tembrel

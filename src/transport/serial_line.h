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
    int fd_ = -1;
    bool opened_ = false;
    int lastOpenError_ = 0;
};

} // namespace tembrel

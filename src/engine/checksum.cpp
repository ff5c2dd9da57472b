/*
 * Computes the checksums a message can carry and maps each algorithm to and from its name. The
 * four CRCs share one CrcTable class: each is built at compile time from its parameter set into a
 * 256-entry table, and ComputeChecksum picks that table or, for the two 8-bit sums, folds the
 * bytes directly. Names is the one list that both ChecksumName and ChecksumNamed search, so a name
 * added there is known in both directions.
 */
#include "engine/checksum.h"

#include <array>
#include <numeric>

namespace tembrel {
namespace {

// A CRC as the catalogues describe it. Every CRC here reflects input and output alike, or
// neither, so one flag says both.
struct CrcParameters {
    // Bits in the register, 8 to 32; the shift by width - 8 in the table builder needs at least 8.
    int width;
    std::uint32_t polynomial;
    std::uint32_t init;
    bool reflected;
    std::uint32_t xorOut;
};

// CRC-8 (poly 0x07, as SMBus uses it), CRC-16/MODBUS, CRC-16/CCITT-FALSE (IBM-3740), CRC-32
// (ISO-HDLC).
constexpr CrcParameters Crc8Parameters{8, 0x07, 0x00, false, 0x00};
constexpr CrcParameters Crc16ModbusParameters{16, 0x8005, 0xFFFF, true, 0x0000};
constexpr CrcParameters Crc16CcittFalseParameters{16, 0x1021, 0xFFFF, false, 0x0000};
constexpr CrcParameters Crc32Parameters{32, 0x04C11DB7, 0xFFFFFFFF, true, 0xFFFFFFFF};

// All ones in the low `width` bits; 32 is handled apart because shifting 1u by 32 is undefined.
constexpr std::uint32_t Mask(int width) { return width == 32 ? 0xFFFFFFFFu : (1u << width) - 1; }

// Mirrors the low `width` bits: Reflect(0b0001, 4) moves bit 0 to bit 3 and gives 0b1000.
constexpr std::uint32_t Reflect(std::uint32_t value, int width)
{
    std::uint32_t out = 0;
    for (int i = 0; i < width; ++i)
        if (value & (1u << i))
            out |= 1u << (width - 1 - i);
    return out;
}

// One byte-at-a-time table: reflected CRCs shift right with the reflected polynomial, the
// others shift left with the top byte as the index.
class CrcTable {
public:
    constexpr explicit CrcTable(const CrcParameters& p) : p_(p)
    {
        const std::uint32_t mask = Mask(p.width);
        const std::uint32_t top = 1u << (p.width - 1);
        const std::uint32_t reflectedPoly = Reflect(p.polynomial, p.width);
        // Entry i is the register after feeding byte i into a zero register, so Compute consumes a
        // whole byte per lookup.
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t crc = 0;
            if (p.reflected) {
                crc = i;
                for (int bit = 0; bit < 8; ++bit)
                    crc = (crc & 1) ? (crc >> 1) ^ reflectedPoly : crc >> 1;
            } else {
                // The byte starts at the register's top: for width 16, byte 0x01 becomes 0x0100.
                crc = i << (p.width - 8);
                for (int bit = 0; bit < 8; ++bit)
                    crc = (crc & top) ? ((crc << 1) ^ p.polynomial) & mask : (crc << 1) & mask;
            }
            table_[i] = crc;
        }
    }

    std::uint32_t Compute(std::span<const std::uint8_t> bytes) const
    {
        // A reflected register runs bit-reversed, so its start value is reversed as well.
        std::uint32_t crc = p_.reflected ? Reflect(p_.init, p_.width) : p_.init;
        if (p_.reflected) {
            for (const std::uint8_t b : bytes)
                crc = (crc >> 8) ^ table_[(crc ^ b) & 0xFF];
        } else {
            const int shift = p_.width - 8;
            const std::uint32_t mask = Mask(p_.width);
            for (const std::uint8_t b : bytes)
                crc = ((crc << 8) ^ table_[((crc >> shift) ^ b) & 0xFF]) & mask;
        }
        // The final XOR, masked so a narrow CRC keeps only its own bits.
        return (crc ^ p_.xorOut) & Mask(p_.width);
    }

private:
    CrcParameters p_;
    std::array<std::uint32_t, 256> table_{};
};

constexpr CrcTable Crc8Table(Crc8Parameters);
constexpr CrcTable Crc16ModbusTable(Crc16ModbusParameters);
constexpr CrcTable Crc16CcittFalseTable(Crc16CcittFalseParameters);
constexpr CrcTable Crc32Table(Crc32Parameters);

struct Named {
    ChecksumAlgorithm algorithm;
    std::string_view name;
};
// Exact, case-sensitive strings; each ChecksumAlgorithm value has one entry.
constexpr Named Names[] = {{ChecksumAlgorithm::Sum8, "sum8"},
                           {ChecksumAlgorithm::Xor8, "xor8"},
                           {ChecksumAlgorithm::Crc8, "crc8"},
                           {ChecksumAlgorithm::Crc16Modbus, "crc16-modbus"},
                           {ChecksumAlgorithm::Crc16CcittFalse, "crc16-ccitt"},
                           {ChecksumAlgorithm::Crc32, "crc32"}};

} // namespace

int ChecksumWidth(ChecksumAlgorithm algorithm)
{
    switch (algorithm) {
    case ChecksumAlgorithm::Crc16Modbus:
    case ChecksumAlgorithm::Crc16CcittFalse: return 2;
    case ChecksumAlgorithm::Crc32: return 4;
    default: return 1;
    }
}

std::uint32_t ComputeChecksum(ChecksumAlgorithm algorithm, std::span<const std::uint8_t> bytes)
{
    switch (algorithm) {
    case ChecksumAlgorithm::Sum8:
        // The byte sum modulo 256: bytes 0xFF and 0x02 add up to 0x101 and give 0x01.
        return std::accumulate(bytes.begin(), bytes.end(), 0u) & 0xFF;
    case ChecksumAlgorithm::Xor8:
        // No mask is needed here, since XORing bytes never sets a bit above bit 7.
        return std::accumulate(bytes.begin(), bytes.end(), 0u, [](std::uint32_t a, std::uint8_t b) { return a ^ b; });
    case ChecksumAlgorithm::Crc8: return Crc8Table.Compute(bytes);
    case ChecksumAlgorithm::Crc16Modbus: return Crc16ModbusTable.Compute(bytes);
    case ChecksumAlgorithm::Crc16CcittFalse: return Crc16CcittFalseTable.Compute(bytes);
    case ChecksumAlgorithm::Crc32: return Crc32Table.Compute(bytes);
    }
    // Reached only for a value outside the enumeration.
    return 0;
}

std::string_view ChecksumName(ChecksumAlgorithm algorithm)
{
    for (const Named& n : Names)
        if (n.algorithm == algorithm)
            return n.name;
    return {};
}

std::optional<ChecksumAlgorithm> ChecksumNamed(std::string_view name)
{
    for (const Named& n : Names)
        if (n.name == name)
            return n.algorithm;
    return std::nullopt;
}

} // namespace tembrel

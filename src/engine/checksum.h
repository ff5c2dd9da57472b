#pragma once
// The checksums a message can carry: table-driven CRCs with their published parameters, and
// the two simple 8-bit ones. Pure functions, any thread.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace tembrel {

enum class ChecksumAlgorithm : std::uint8_t { Sum8, Xor8, Crc8, Crc16Modbus, Crc16CcittFalse, Crc32 };

inline constexpr ChecksumAlgorithm AllChecksumAlgorithms[] = {
    ChecksumAlgorithm::Sum8,        ChecksumAlgorithm::Xor8,            ChecksumAlgorithm::Crc8,
    ChecksumAlgorithm::Crc16Modbus, ChecksumAlgorithm::Crc16CcittFalse, ChecksumAlgorithm::Crc32};

// Bytes the value takes in a message: 1, 2 or 4.
int ChecksumWidth(ChecksumAlgorithm algorithm);

// The value over `bytes`, in the low ChecksumWidth bytes.
std::uint32_t ComputeChecksum(ChecksumAlgorithm algorithm, std::span<const std::uint8_t> bytes);

// The names the command line and the message file use: sum8, xor8, crc8, crc16-modbus,
// crc16-ccitt, crc32.
std::string_view ChecksumName(ChecksumAlgorithm algorithm);
std::optional<ChecksumAlgorithm> ChecksumNamed(std::string_view name);

} // namespace tembrel

// Checksum, counter and line-ending field texts, any text: each one taken is written back to a
// text that reads as the same field, and its checksum and counter work on any message.
#include "engine/message_fields.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace tembrel;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::span<const std::uint8_t> message(data, size);
    const auto checksum = ParseChecksumField(text);
    if (const auto* field = std::get_if<ChecksumField>(&checksum)) {
        const auto again = ParseChecksumField(ChecksumFieldText(*field));
        if (!std::holds_alternative<ChecksumField>(again) || !(std::get<ChecksumField>(again) == *field))
            std::abort();
        (void)ChecksumHolds(*field, message);
    }
    const auto counter = ParseCounterField(text);
    if (const auto* field = std::get_if<CounterField>(&counter)) {
        const auto again = ParseCounterField(CounterFieldText(*field));
        if (!std::holds_alternative<CounterField>(again) || !(std::get<CounterField>(again) == *field))
            std::abort();
        (void)ReadCounter(*field, message);
    }
    const auto ending = ParseLineEnding(text);
    if (const auto* parsed = std::get_if<LineEnding>(&ending); parsed != nullptr && LineEndingName(*parsed) != text)
        std::abort();
    return 0;
}

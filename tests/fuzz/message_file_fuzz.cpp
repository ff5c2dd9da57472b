// The message file parser on any bytes: never a crash, a hang or a sanitizer report, and a
// file it takes is written back to a text that reads as the same items.
#include "engine/message_file.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace tembrel;
    const std::string_view content(reinterpret_cast<const char*>(data), size);
    const auto parsed = ParseMessageFile(content);
    const auto* file = std::get_if<MessageFile>(&parsed);
    if (file == nullptr)
        return 0;
    const auto again = ParseMessageFile(WriteMessageFile(*file));
    const auto* reread = std::get_if<MessageFile>(&again);
    if (reread == nullptr || !(*reread == *file))
        std::abort();
    return 0;
}

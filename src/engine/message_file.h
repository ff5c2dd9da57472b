#pragma once
// The message file: a port's stored messages with their fields, its reply rules and its
// receive checks, as plain text a user can read and diff. The window exports and imports it;
// tembrel-cli reads it with --messages. Pure functions, any thread.
//
// One item per line; blank lines and lines starting with '#' are ignored. A line is a keyword
// and `key=value` pairs in any order; a value is a word without spaces or a double-quoted text
// with the escapes \\ \" \r \n \t:
//
//   message format=ascii text="PING" eol=crlf checksum=crc16-modbus counter=0:2:be enabled=1
//   reply match="01 03 ??" at=start format=hex text="01 03 02 00 2a" delay=5 checksum=crc16-modbus
//   receive check=crc16-modbus seq=0:2 no-reply=500
//   quick eol=crlf
//
// message  format (hex|ascii, default hex), text (required), enabled (0|1, default 1), eol,
//          checksum, counter; at most four
// reply    match (required: hex bytes with ?? or 'text'), at (start|anywhere, default start),
//          format, text (required), delay (0..10000 ms), eol, checksum, counter; at most 16
// receive  check, seq, no-reply (ms); at most once
// quick    eol, checksum, counter of the quick-send bar; at most once
// Field values are written as on the command line (see message_fields.h). A file is taken
// whole or not at all: the first fault is reported with its line and nothing is applied.

#include "engine/port_settings.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tembrel {

struct MessageFile {
    std::vector<StoredMessage> messages; // at most StoredMessageCount, in order
    TalkSettings talk;                   // its watch pattern is never in a file
    bool operator==(const MessageFile&) const = default;

    // Replaces the stored messages (those not in the file are left empty and disabled) and
    // the talk settings of `settings`, keeping its watch pattern.
    void ApplyTo(PortSettings& settings) const;
    static MessageFile From(const PortSettings& settings);
};

struct MessageFileError {
    std::size_t line = 0; // 1-based
    int stringId = 0;     // why, from the string table
    bool operator==(const MessageFileError&) const = default;
};

// Converts a text between the file's encoding (UTF-8) and the display's (GBK); nothing when it
// cannot. Empty: texts are taken as they are.
using TextConverter = std::function<std::optional<std::string>(std::string_view)>;

std::variant<MessageFile, MessageFileError> ParseMessageFile(std::string_view content,
                                                             const TextConverter& toDisplay = {});
std::string WriteMessageFile(const MessageFile& file, const TextConverter& fromDisplay = {});

} // namespace tembrel

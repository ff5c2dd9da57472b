#pragma once
// tembrel-cli's command line: which port to run and how to show it.

#include "engine/display_settings.h"
#include "engine/port_settings.h"

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace tembrel::cli {

struct CliOptions {
    PortKind kind = PortKind::UdpReceive;
    PortSettings port;
    SerialLineSettings line = SerialLineSettings::ForLine(0);
    DisplaySettings display;
    std::string localAddressText; // empty: this machine's address
    bool raw = false;
    bool single = false;          // one send per stdin line instead of cycling
    std::optional<long> count;    // end after this many counted messages
    std::optional<double> seconds;
};

struct HelpRequested {};
struct UsageError {
    std::string message;
};

using ParseResult = std::variant<CliOptions, HelpRequested, UsageError>;

ParseResult ParseArguments(const std::vector<std::string>& arguments);

extern const char* const UsageText; // the short usage
extern const char* const HelpText;  // --help

} // namespace tembrel::cli

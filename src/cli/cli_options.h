#pragma once
// tembrel-cli's command line: which port to run and how to show it.

#include "engine/capture_writer.h"
#include "engine/display_settings.h"
#include "engine/port_settings.h"

#include <chrono>
#include <cstdint>
#include <netinet/in.h>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace tembrel::cli {

// A file that records every message of the port.
struct Recording {
    CaptureFormat format = CaptureFormat::Pcapng;
    std::string path;
};

inline constexpr double MinimumStatsInterval = 0.01; // seconds
inline constexpr int MaxClientsLimit = 65535;

struct CliOptions {
    PortKind kind = PortKind::UdpReceive;
    PortSettings port;            // stored messages already in GBK
    SerialLineSettings line = SerialLineSettings::ForLine(0);
    DisplaySettings display;
    std::optional<std::uint32_t> localAddress; // none: this machine's address
    bool raw = false;
    bool single = false;          // one send per stdin line instead of cycling
    // serial: wait for a vanished device instead of ending; tcp-client: connect again after
    // a refused try or a lost connection instead of ending
    bool reconnect = false;
    bool listDevices = false;     // serial: print the serial devices instead of running a port
    std::optional<sockaddr_in> toClient; // tcp-server: sends go to this client only
    std::optional<long> count;    // end after this many counted messages
    std::optional<double> seconds;
    bool stats = false;                  // the counts on stderr at the end
    std::optional<double> statsEvery;    // and every so many seconds
    std::optional<Recording> recording;
    std::string encoding;         // the terminal's, as iconv names it
    // --expect: end with status 0 once a message matching the port's watch pattern
    // (port.talk.watchPattern) arrives within `timeout`; with --single, each stdin line's.
    bool expect = false;
    std::chrono::milliseconds timeout{DefaultNoReplyTimeoutMs}; // --timeout: also no_reply's
};

struct HelpRequested {};
struct VersionRequested {};
struct UsageError {
    std::string message;
};

using ParseResult = std::variant<CliOptions, HelpRequested, VersionRequested, UsageError>;

// Reads the terminal's encoding from the locale unless --encoding names one: call
// setlocale first.
ParseResult ParseArguments(const std::vector<std::string>& arguments);

extern const char* const UsageText; // the short usage
extern const char* const HelpText;  // --help
extern const char* const VersionText;

// Exit statuses.
constexpr int ExitOk = 0;
constexpr int ExitPortFailed = 1; // the port could not open or failed while running; output failed;
                                  // --expect saw no matching message in time
constexpr int ExitUsage = 2;

} // namespace tembrel::cli

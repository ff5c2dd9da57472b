/*
 * Turns tembrel-cli's argument vector into CliOptions, or into a usage error, help or version
 * result. The port kind word picks which rows of the Options table getopt_long sees. So an option
 * valid for one kind is unknown to another, and a name such as --hex is a display flag for receive
 * but a stored message for the senders. Each row's apply function writes into a Parser, whose Fail
 * keeps only the first message. After the scan, cross-option rules are checked, texts are
 * converted to GBK, and a message file is merged with the options' fields, replies and checks.
 */
#include "cli/cli_options.h"

#include "cli/host_address.h"
#include "cli/text_encoding.h"
#include "engine/engine_limits.h"
#include "engine/message_file.h"
#include "engine/port_kind_table.h"
#include "res/string_table.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <cmath>
#include <arpa/inet.h>
#include <fstream>
#include <getopt.h>
#include <map>
#include <sstream>

namespace tembrel::cli {

const char* const UsageText =
    "usage: tembrel-cli receive [-p PORT] [--join GROUP] [--interface ADDR] [display options]\n"
    "       tembrel-cli send    -t HOST[:PORT] [-x TEXT | -a TEXT]... [-i MS | --single] [display options]\n"
    "       tembrel-cli tcp-client -t HOST:PORT [--local-port N] [--reconnect] [-x TEXT | -a TEXT]...\n"
    "                           [-i MS | --single] [display options]\n"
    "       tembrel-cli tcp-server -p PORT [--bind ADDR] [--max-clients N] [--to-client ADDR:PORT]\n"
    "                           [-x TEXT | -a TEXT]... [-i MS | --single] [display options]\n"
    "       tembrel-cli serial  -d PATH [-b BAUD] [--parity none|even|odd] [--data-bits 5-8]\n"
    "                           [--stop-bits 1|1.5|2] [--flow none|rtscts|xonxoff] [--reconnect]\n"
    "                           [-x TEXT | -a TEXT]... [-i MS | --single] [display options]\n"
    "       tembrel-cli serial  --list\n"
    "       talking to a device: [--eol E] [--checksum ALG] [--counter OFF:W] [--messages FILE]\n"
    "                           (receive, serial, tcp-client, tcp-server) [--check ALG] [--seq OFF:W]\n"
    "                           [--reply PATTERN=REPLY]... [--reply-delay MS] [--expect PATTERN]\n"
    "                           [--timeout MS]\n"
    "       tembrel-cli --help | --version\n";

const char* const VersionText = "tembrel-cli " TEMBREL_VERSION "\n";

const char* const HelpText = R"(tembrel-cli runs one tembrel port without a window: the same worker, display
pump, formatter and pacing as a port window of the desktop program, with the
display written to stdout. Options take their value as "--opt VALUE",
"--opt=VALUE" or, for the short forms, "-o VALUE"; "--" ends the options.

Ports
  receive   a UDP receive port
    -p, --port N          local UDP port (default 1999)
    -j, --join GROUP      also receive what is sent to multicast GROUP
    --interface ADDR      this machine's address, the interface of the join
                          (default: found as the desktop program finds it)
  send      a UDP send port
    -t, --to HOST[:PORT]  destination (port default 1999)
  tcp-client  a TCP client port: connects when it starts; the stream is shown as
            messages (bytes within 20 ms of each other join one), "<" received,
            ">" sent; connects and ends are lines of their own
    -t, --to HOST:PORT    the server
    --local-port N        connect from this local port (default: any)
    --reconnect           after a refused try or a lost connection, connect again
                          (waiting 0.5 s, 1 s, 2 s, up to 5 s) instead of ending
                          with status 1
  tcp-server  a TCP server port: serves many clients at once; each client's
            messages carry its address (--sender shows a.b.c.d:port)
    -p, --port N          local TCP port to listen on (default 1999)
    --bind ADDR           listen on this address only (default: every interface)
    --max-clients N       clients served at once (default 128); more are refused
    --to-client ADDR:PORT send to this client only instead of to every client
  serial    a serial port
    -d, --device PATH     the line's device, e.g. /dev/ttyUSB0
    -b, --baud N          any integer rate (default 9600)
    --parity P            none, even or odd (default none)
    --data-bits N         5 to 8 (default 8)
    --stop-bits S         1, 1.5 (5 data bits only) or 2 (default 1)
    --flow F              flow control: none, rtscts (RTS/CTS) or xonxoff
                          (XON/XOFF both ways) (default none)
    --reconnect           when the device vanishes (unplugged), wait for it to come
                          back and go on, instead of ending with status 1; an
                          adapter with a /dev/serial/by-id link is found again
                          under whatever name it comes back
    --list                print the serial devices there are, one a line: the path,
                          the adapter's name and device, and whether this user
                          lacks the rights to open it; then end
  Addresses are dotted IPv4 addresses or host names (resolved once, to IPv4).

Sending (send, tcp-client, tcp-server and serial)
  -x, --hex TEXT        a stored message written as hexadecimal digits
  -a, --ascii TEXT      a stored message written as characters
                        Up to four, in order, all enabled; without any, the
                        default message "00 11 22 33 44" (hex) is sent.
  -i, --interval MS     send the stored messages in turn every MS milliseconds
                        (the default, 1000 ms)
  --single              one send per line read on stdin: an empty line sends the
                        next stored message, a line with text sends that text in
                        the format of the first stored message; the port ends
                        shortly after stdin ends. A line longer than 1600 bytes
                        is cut to 1600, and stderr says so ("stdin line N cut
                        to 1600 bytes"). A tcp-client's lines wait while it is
                        not connected

Talking to a device
  --eol none|cr|lf|crlf the line ending of every stored message written as
                        characters (-a), every --single line and every --reply
                        text (default none)
  --checksum ALG[:FROM[:TO]][:le|be]
                        append a checksum to every stored message, --single line
                        and --reply: ALG is sum8, xor8, crc8, crc16-modbus,
                        crc16-ccitt (CCITT-FALSE) or crc32, computed over bytes
                        FROM..TO (0-based, TO included, negative from the end;
                        default all); le (low byte first) is the default for
                        crc16-modbus, be for the others
  --counter OFFSET:WIDTH[:le|be]
                        a counter of WIDTH (1, 2 or 4) bytes at OFFSET in every
                        stored message, --single line and --reply (the message is
                        extended with zero bytes to reach it): 0 at the first send,
                        one more with every send of the port, wrapping; be
                        (high byte first) by default; stamped before the checksum
  --messages FILE       the stored messages, reply rules and receive checks of a
                        message file (UTF-8; see tembrel-cli(1)); excludes -x/-a;
                        the options above apply to what the options give, the
                        file's items keep the fields the file gives them
  (receive, serial, tcp-client and tcp-server)
  --check ALG[:FROM[:TO]][:le|be]
                        check that checksum at the end of every received message;
                        a message that fails is shown with the mark "校验错" and
                        counted in bad_checksum
  --seq OFFSET:WIDTH[:le|be]
                        watch a sequence number in every received message: counts
                        seq_lost, seq_dup and seq_reordered, each sender's numbers
                        on their own
  --reply PATTERN=REPLY when a received message starts with PATTERN (hex bytes,
                        "??" for any byte, or 'text'), send REPLY (hex or 'text');
                        up to 16, the first that matches replies; a serial or TCP
                        port replies as soon as the data so far match; a receive
                        port replies to the datagram's sender from its own port,
                        a tcp-server to the client that sent the message
  --reply-delay MS      send each reply MS (0-10000) ms after its request
  --expect PATTERN      end with status 0 once a message matching PATTERN
                        (anywhere in it) arrives, 1 when none came within
                        --timeout; with --single, each stdin line waits for its
                        match before the next is sent
  --timeout MS          the wait of --expect (default 1000), and how long a sent
                        message may wait for a reply before it counts as no_reply

Display
  -x, --hex | -a, --ascii
                        (receive) payload as hexadecimal digits (default) or characters
  --display hex|ascii   the same, for every port kind
  --sender              add the sender's address: (from:a.b.c.d), a TCP peer's
                        with its port: (from:a.b.c.d:port)
  --time                add the local date and time: (time:mm/dd/yy,hh:mm:ss)
  --show-all            show every message, in one batch per 20 ms through a
                        16 MB buffer, instead of one message per 20 ms; with
                        --time, the arrival time to the millisecond
  --hide-marks          no ">" / "<" direction marks (serial, TCP)
  --hide-sent           do not show sent messages (serial, TCP)
  --rule1 ACTION,CMP,N  length rule 1: ACTION show|hide, CMP lt|eq|gt, N 0-255
  --rule2 ACTION,CMP,N  length rule 2
  --rule3 ACTION,INDEX,VALUE
                        byte rule: show (or hide) messages whose byte INDEX is VALUE

Text encoding
  Message texts and stdin lines are written in the terminal's encoding (the
  locale's; UTF-8 in the C or POSIX locale) and sent in GBK, the encoding of
  the port's display; in line mode the display is converted back, and so are
  the port's messages on stderr. A text that has no GBK form is refused.
  -e, --encoding NAME   the terminal's encoding instead of the locale's, as
                        iconv names it (iconv -l), e.g. UTF-8, GB18030, GBK

Ending
  -c, --count N         end once N messages have been received or sent (as --stats
                        counts them, empty ones too), the display has taken them
                        in, and with --capture or --log they are in the file
  -s, --seconds S       end after S seconds (a decimal number)
  Ctrl+C (SIGINT) or SIGTERM ends at once, the orderly way. So does the reader
  of stdout going away (the end of "| head").

Counting and recording
  --stats[=S]           on exit, one line on stderr with the port's counts:
                        "tembrel-cli: stats received=N sent=N shown=N
                        dropped_display=N dropped_oversize=N dropped_kernel=N
                        captured=N dropped_capture=N bad_checksum=N seq_lost=N
                        seq_dup=N seq_reordered=N auto_replies=N
                        auto_replies_dropped=N cycle_missed=N dropped_unsent=N",
                        and on ports that send, after it,
                        " replies=N no_reply=N reply_ms_p50=X reply_ms_p99=X"
                        (the times from a sent message to the first data received
                        after it, in ms; "-" before the first); with S, also
                        every S seconds. dropped_unsent: a TCP port's messages
                        that had no connection or client to go to.
                        shown counts what reached the display, the messages that
                        the rules hide included; dropped_display what the display
                        skipped by design (not lost: the window's "未显示");
                        dropped_oversize, dropped_kernel and dropped_capture
                        what was really lost (the window's "丢失");
                        received + sent = shown + dropped_display +
                        dropped_oversize, and a sender of N datagrams sees
                        N = dropped_kernel + received; cycle_missed counts the
                        cycle's sends that a stall skipped (the cycle goes on
                        from its end, never in a burst)
  --capture FILE        record every message received or sent to FILE in pcapng
                        (Wireshark, tshark), with µs arrival times; the file names
                        the port ("udp:0.0.0.0:5000") and ends with its counts; a TCP
                        port's connections as IPv4/TCP packets whose streams
                        tshark follows byte for byte
  --log FILE            record every message to FILE as text, one CRLF line each,
                        in the display's format with the time in milliseconds
                        (one of --capture and --log). A recording that loses a
                        message (a full disk, a disk too slow) says so on stderr
                        once, and the run ends with status 1

Output
  default               one message per line (line breaks as LF), converted to
                        the terminal's encoding
  -r, --raw             exactly the bytes the port's display receives (GBK, CRLF
                        line breaks, each message starting with CRLF)

Exit status
  0  the port ended as asked (count, seconds, signal, end of stdin, reader gone)
  1  the port could not open (e.g. port in use, no such device) or failed while
     running, a tcp-client without --reconnect could not connect or lost its
     connection, stdout could not be written, or the recording lost messages (its
     message goes to stderr), or --expect saw no matching message in time
  2  bad usage: an unknown option, a bad value, a host name that does not resolve,
     a text that cannot be converted to GBK
)";

namespace {

// One bit per port kind, plus NoKind for a scan made before any kind is given. A row's kinds is an
// OR of these, and GetoptTables keeps the row when it shares a bit with the chosen kind. For
// example, Streams is 8|16|32 = 56, so it matches serial, tcp-client and tcp-server but not
// receive (2) or send (4).
enum Kinds : unsigned {
    NoKind = 1,    // before a port kind: only --help and --version
    Receive = 2,
    Send = 4,
    Serial = 8,
    TcpClient = 16,
    TcpServer = 32,
    Tcp = TcpClient | TcpServer,
    Streams = Serial | Tcp,
    Senders = Send | Streams,
    Receivers = Receive | Streams,
    Ports = Receive | Senders,
    // The kinds whose workers stamp and check message fields.
    Talkers = Ports,
    // 63: every bit, so --help and --version are read with or without a port kind.
    Anywhere = NoKind | Ports,
};

struct Parser;
using Apply = bool (*)(Parser&, const std::string& value);
// Flag, Value and MaybeValue are getopt_long's has_arg values. Each is kept in OptionEntry::value
// and copied into the option table.
constexpr int Flag = no_argument;
constexpr int Value = required_argument;
constexpr int MaybeValue = optional_argument; // --opt or --opt=VALUE (Parser::valueGiven)

// One option row. apply receives the option's value, or "" for a flag or for a MaybeValue given
// without a value.
struct OptionEntry {
    const char* name;
    char shortName; // 0: none
    unsigned kinds;
    int value;      // Flag, Value or MaybeValue
    Apply apply;
};

// Collects the options during the scan. The fields, replies, checks and message-file path wait
// here until MessagesToGbk, because their conversion needs the terminal's encoding, and --encoding
// may come later on the line.
struct Parser {
    CliOptions options;
    // Always set to the long name "--name", even when the short form was typed, so every message
    // names the option the same way.
    std::string flag; // the option being read, as the messages name it
    // Separates "--stats" from "--stats=S". getopt_long takes an optional value only in the
    // attached "=S" form.
    bool valueGiven = false; // it came with a value
    std::optional<std::string> error;
    bool help = false, version = false;
    // How many -x/-a messages have been stored so far. It indexes the next free slot of
    // options.port.messages.
    int messageCount = 0;
    // Required or exclusive options that ParseArguments checks once the scan is over.
    bool toGiven = false, deviceGiven = false, intervalGiven = false;
    // Talking to a device: the fields of the messages given here, the replies as typed
    // (pattern, reply), and what the options override of a message file.
    MessageFields fields;
    bool fieldsGiven = false;
    std::vector<std::pair<std::string, std::string>> replies;
    int replyDelay = 0;
    std::optional<ChecksumField> check;
    std::optional<CounterField> sequence;
    std::optional<int> timeout;
    std::string expect;
    std::string messagesPath;

    // Only the first message is kept, and the scan loop stops once one is set. Returning false
    // lets callers write "return Fail(...)".
    bool Fail(std::string message)
    {
        if (!error)
            error = std::move(message);
        return false;
    }

    // The whole text must parse and lie in [low, high]. For example, --data-bits "9" fails with
    // "from 5 to 8". "8x" fails because end stops short of the text's end, and " 8" or "+8" fail
    // because from_chars accepts neither.
    template <typename T>
    bool Number(const std::string& text, T low, T high, T& into)
    {
        T value{};
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (ec != std::errc{} || end != text.data() + text.size() || value < low || value > high)
            return Fail(flag + ": '" + text + "' is not a number from " + std::to_string(low) + " to " +
                        std::to_string(high));
        into = value;
        return true;
    }

    // least is 0 for --seconds and MinimumStatsInterval for --stats. isfinite rejects "inf" and
    // "nan", and "1e10" fails as above Most.
    bool Seconds(const std::string& text, double least, std::optional<double>& into)
    {
        constexpr double Most = 1e9; // about 31 years: far beyond any run, well inside the clock
        double value = 0;
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (ec != std::errc{} || end != text.data() + text.size() || !std::isfinite(value) || value < least ||
            value > Most)
        {
            char range[64];
            // %g prints the bounds compactly, e.g. " is not a number of seconds from 0 to 1e+09".
            std::snprintf(range, sizeof range, " is not a number of seconds from %g to %g", least, Most);
            return Fail(flag + ": '" + text + "'" + range);
        }
        into = value;
        return true;
    }

    bool Stats(const std::string& text)
    {
        options.stats = true;
        // A bare --stats only turns on the exit line and leaves statsEvery unset. A value also
        // sets the period.
        return !valueGiven || Seconds(text, MinimumStatsInterval, options.statsEvery);
    }

    // ResolveIpv4 returns either an address or a ResolveError with a reason for the message. The
    // address is kept in host byte order, as the htonl in Endpoint shows.
    bool Address(const std::string& text, std::uint32_t& into)
    {
        const auto resolved = ResolveIpv4(text);
        if (const auto* failure = std::get_if<ResolveError>(&resolved))
            return Fail(flag + ": '" + text + "': " + failure->reason);
        into = std::get<std::uint32_t>(resolved);
        return true;
    }

    // ADDR:PORT, both required.
    bool Endpoint(const std::string& text, sockaddr_in& into)
    {
        const std::size_t colon = text.rfind(':');
        std::uint32_t address = 0;
        int port = 0;
        if (colon == std::string::npos)
            return Fail(flag + ": '" + text + "' is not ADDR:PORT");
        if (!Address(text.substr(0, colon), address) || !Number(text.substr(colon + 1), 1, 65535, port))
            return false;
        // Zeroing first leaves the sockaddr's padding and unused fields at 0. Address and port are
        // stored in network byte order.
        into = {};
        into.sin_family = AF_INET;
        into.sin_addr.s_addr = htonl(address);
        into.sin_port = htons(static_cast<std::uint16_t>(port));
        return true;
    }

    bool Destination(const std::string& text)
    {
        const std::size_t colon = text.rfind(':');
        // Without a colon, substr(0, npos) takes the whole text and the destination port keeps its
        // default. "host:" fails, because its empty port is not a number.
        if (!Address(text.substr(0, colon), options.port.destinationAddress))
            return false;
        // Port 0 is accepted here, unlike Endpoint's range of 1 to 65535.
        if (colon != std::string::npos && !Number(text.substr(colon + 1), 0, 65535, options.port.destinationPort))
            return false;
        toGiven = true;
        return true;
    }

    // An exact, case-sensitive lookup: "Even" is not "even".
    template <typename T>
    bool Choice(const std::string& text, const std::map<std::string, T>& choices, const char* what, T& into)
    {
        const auto it = choices.find(text);
        if (it == choices.end())
            return Fail(flag + ": '" + text + "' is not " + what);
        into = it->second;
        return true;
    }

    // Splits at every comma: "show,lt,10" gives three parts. "show,lt" gives two, and
    // "show,lt,10," gives four; both fail.
    bool Rule(const std::string& text, int rule)
    {
        std::vector<std::string> parts;
        std::size_t start = 0;
        for (std::size_t comma; (comma = text.find(',', start)) != std::string::npos; start = comma + 1)
            parts.push_back(text.substr(start, comma - start));
        parts.push_back(text.substr(start));
        if (parts.size() != 3)
            return Fail(flag + " takes three values separated by commas");
        // The typed words map to the words the display settings store for actions and comparisons.
        static const std::map<std::string, std::string> actions{{"show", "显示"}, {"hide", "不显示"}};
        static const std::map<std::string, std::string> comparisons{{"lt", "小于"}, {"eq", "等于"}, {"gt", "大于"}};
        std::string action;
        if (!Choice(parts[0], actions, "show or hide", action))
            return false;
        DisplaySettings& d = options.display;
        // Rule 3 has no comparison: its parts are the action, the byte index and the value the
        // byte must equal.
        if (rule == 3) {
            int index = 0, value = 0;
            if (!Number(parts[1], 0, 255, index) || !Number(parts[2], 0, 255, value))
                return false;
            d.rule3Enabled = 1;
            d.rule3Action = action;
            d.rule3Index = index;
            d.rule3Value = value;
            return true;
        }
        std::string comparison;
        int length = 0;
        if (!Choice(parts[1], comparisons, "lt, eq or gt", comparison) ||
            !Number(parts[2], 0, 255, length))
            return false;
        (rule == 1 ? d.rule1Enabled : d.rule2Enabled) = 1;
        (rule == 1 ? d.rule1Action : d.rule2Action) = action;
        (rule == 1 ? d.rule1Comparison : d.rule2Comparison) = comparison;
        (rule == 1 ? d.rule1Length : d.rule2Length) = length;
        return true;
    }

    // --capture and --log share options.recording, so a second recording of either format fails,
    // and so does an empty file name.
    bool Record(CaptureFormat format, const std::string& path)
    {
        if (options.recording)
            return Fail("--capture and --log exclude each other, and each is given once");
        if (path.empty())
            return Fail(flag + " needs a file name");
        options.recording = Recording{format, path};
        return true;
    }

    // A parsed field value, or the reason it was refused.
    template <typename T>
    bool Field(const Parsed<T>& parsed, T& into)
    {
        if (const auto* failure = std::get_if<ParseFailure>(&parsed))
            return Fail(flag + ": " + Reason(failure->stringId));
        into = std::get<T>(parsed);
        return true;
    }

    template <typename T>
    bool MessageField(const Parsed<T>& parsed, T& into)
    {
        // fieldsGiven later lets the options' fields replace a message file's quick-send fields.
        fieldsGiven = true;
        return Field(parsed, into);
    }

    template <typename T>
    bool OptionalField(const Parsed<T>& parsed, std::optional<T>& into)
    {
        // The value is built in place in the optional, so a given --check or --seq is engaged even
        // when its fields are all defaults.
        return Field(parsed, into.emplace());
    }

    // A string-table text in the terminal's encoding.
    std::string Reason(int stringId) const
    {
        // Uses --encoding when it has come earlier on the line, and the locale's encoding
        // otherwise.
        return Utf8ForTerminal(LoadResourceString(stringId), options.encoding.empty() ? LocaleEncoding() : options.encoding);
    }

    bool Pattern(const std::string& text, bool wildcards)
    {
        const auto parsed = ParseBytePattern(text, wildcards);
        if (const auto* failure = std::get_if<ParseFailure>(&parsed))
            return Fail(flag + ": '" + text + "': " + Reason(failure->stringId));
        return true;
    }

    // PATTERN=REPLY; a quoted pattern may hold '='.
    bool Reply(const std::string& text)
    {
        // For "'a=b'=01", the quoted pattern's "'=" is found at 4, so equals becomes 5. The
        // pattern is then "'a=b'" and the reply "01", where a plain find would have split at 2.
        std::size_t equals = text.find('=');
        if (!text.empty() && text.front() == '\'') {
            const std::size_t close = text.find("'=", 1);
            if (close != std::string::npos)
                equals = close + 1;
        }
        // An empty pattern ("=01") or a text with no '=' is refused.
        if (equals == std::string::npos || equals == 0)
            return Fail(flag + " takes PATTERN=REPLY");
        std::string pattern = text.substr(0, equals);
        std::string reply = text.substr(equals + 1);
        if (!Pattern(pattern, true) || !Pattern(reply, false))
            return false;
        // Caps only the options' own rules. TalkToGbk checks the total with the message file's
        // rules.
        if (replies.size() == MaxReplyRules)
            return Fail(flag + ": at most " + std::to_string(MaxReplyRules) + " rules");
        replies.emplace_back(std::move(pattern), std::move(reply));
        return true;
    }

    bool Expect(const std::string& text)
    {
        // The pattern is checked now and stored as typed. It becomes the watch pattern after GBK
        // conversion.
        options.expect = true;
        expect = text;
        return Pattern(text, true);
    }

    static bool On(int& setting)
    {
        setting = 1;
        return true;
    }

    bool Message(TextFormat format, const std::string& text)
    {
        // One more message than StoredMessageCount is refused.
        if (messageCount == static_cast<int>(StoredMessageCount))
            return Fail("at most four messages");
        // The first -x/-a clears every stored slot, so only the given messages remain and no
        // default is kept beside them.
        if (messageCount == 0)
            options.port.messages = {};
        options.port.messages[static_cast<std::size_t>(messageCount++)] = {1, format, text};
        return true;
    }

    bool Interval(const std::string& text)
    {
        int interval = 0;
        // The limit 86,400,000 ms is one day. 0 is accepted.
        if (!Number(text, 0, 86'400'000, interval))
            return false;
        intervalGiven = true;
        // Set in both the network port's settings and the serial line's settings, so the interval
        // applies whichever kind runs.
        options.port.sendInterval = options.line.sendInterval = interval;
        return true;
    }

    // The stored messages as typed to GBK, once the terminal's encoding is known.
    bool MessagesToGbk()
    {
        // Fixes the encoding for the rest of the run: --encoding if given, the locale's otherwise.
        options.encoding = options.encoding.empty() ? LocaleEncoding() : options.encoding;
        auto toGbk = TextToGbk::Open(options.encoding);
        // Both directions are opened now, so an encoding iconv does not know is refused before any
        // conversion or any output.
        if (!toGbk || !GbkToTerminal::Open(options.encoding))
            return Fail("--encoding: iconv does not know the encoding '" + options.encoding + "'");
        for (int i = 0; i < messageCount; ++i) {
            StoredMessage& message = options.port.messages[static_cast<std::size_t>(i)];
            auto converted = toGbk->Convert(message.text);
            // failAt is the offset of the first byte that has no GBK form, reported so the user
            // can find it.
            if (converted.failAt)
                return Fail(std::string(message.format == TextFormat::Hex ? "--hex" : "--ascii") + ": message " +
                            std::to_string(i + 1) + " cannot be converted from " + options.encoding +
                            " to GBK (at byte " + std::to_string(*converted.failAt) + ")");
            message.text = std::move(converted.text);
        }
        return TalkToGbk(*toGbk);
    }

    // The message file's items, then the options' replies, checks and fields over them.
    bool TalkToGbk(TextToGbk& toGbk)
    {
        // Reads the message file first, so its reply rules come before the options' replies.
        // ReadMessages refuses the file when -x/-a were given.
        if (!messagesPath.empty() && !ReadMessages())
            return false;
        TalkSettings& talk = options.port.talk;
        // The options' fields go only onto -x/-a messages. When a file is used messageCount is 0,
        // so the file's messages keep the fields the file gave them.
        for (int i = 0; i < messageCount; ++i)
            options.port.messages[static_cast<std::size_t>(i)].fields = fields;
        // The quick-send fields, used for --single lines, come from the options when any field
        // option was given or there is no file. Otherwise the file's stay.
        if (fieldsGiven || messagesPath.empty())
            talk.quickSend = fields;
        if (check)
            talk.check = check;
        if (sequence)
            talk.sequence = sequence;
        // One --timeout serves both the no-reply timeout and the wait of --expect.
        if (timeout) {
            talk.noReplyTimeoutMs = *timeout;
            options.timeout = std::chrono::milliseconds(*timeout);
        }
        // Returns Fail's false on a failed conversion, so a single "!convert(...)" both records
        // the error and stops.
        const auto convert = [&](const char* option, const std::string& text, std::string& into) {
            auto converted = toGbk.Convert(text);
            if (converted.failAt)
                return Fail(std::string(option) + ": '" + text + "' cannot be converted from " + options.encoding +
                            " to GBK (at byte " + std::to_string(*converted.failAt) + ")");
            into = std::move(converted.text);
            return true;
        };
        // The file's rules and the options' rules share one cap. For example, a file holding
        // MaxReplyRules - 2 rules leaves room for two --reply.
        if (talk.replyRules.size() + replies.size() > MaxReplyRules)
            return Fail("--reply: at most " + std::to_string(MaxReplyRules) + " rules, the message file's included");
        for (const auto& [pattern, reply] : replies) {
            ReplyRule rule;
            rule.delayMs = replyDelay;
            rule.reply.fields = fields;
            // A quoted reply is sent as characters with its quotes stripped, so "'OK'" sends OK.
            // Anything else is hex. The pattern is converted as typed, quotes included.
            rule.reply.format = IsQuotedText(reply) ? TextFormat::Ascii : TextFormat::Hex;
            const std::string replyText = IsQuotedText(reply) ? reply.substr(1, reply.size() - 2) : reply;
            if (!convert("--reply", pattern, rule.pattern) || !convert("--reply", replyText, rule.reply.text))
                return false;
            talk.replyRules.push_back(std::move(rule));
        }
        // The watch pattern is converted only when --expect was given.
        return !options.expect || convert("--expect", expect, talk.watchPattern);
    }

    bool ReadMessages()
    {
        if (messageCount != 0)
            return Fail("--messages and --hex/--ascii exclude each other");
        std::ifstream in(messagesPath, std::ios::binary);
        std::ostringstream content;
        // Reads the whole file in binary. A file that cannot be opened leaves is_open false, which
        // is tested after the read.
        content << in.rdbuf();
        if (!in.is_open() || in.bad())
            return Fail("--messages: cannot read '" + messagesPath + "' (" + std::strerror(errno) + ")");
        // The file is UTF-8, whatever the terminal's encoding.
        auto fileToGbk = TextToGbk::Open("UTF-8");
        // Turns a failed conversion into nullopt, which is how ParseMessageFile learns that a text
        // has no GBK form.
        const TextConverter toDisplay = [&](std::string_view text) -> std::optional<std::string> {
            auto converted = fileToGbk->Convert(text);
            return converted.failAt ? std::nullopt : std::optional<std::string>(std::move(converted.text));
        };
        const auto parsed = ParseMessageFile(content.str(), toDisplay);
        // The message names the file and line, e.g. "--messages: m.txt:12: " followed by the
        // reason.
        if (const auto* error = std::get_if<MessageFileError>(&parsed))
            return Fail("--messages: " + messagesPath + ":" + std::to_string(error->line) + ": " +
                        Reason(error->stringId));
        std::get<MessageFile>(parsed).ApplyTo(options.port);
        return true;
    }
};

using Text = const std::string&;

// Every option, one line each. An option may appear twice with different kinds and meanings.
const OptionEntry Options[] = {
    {"help", 'h', Anywhere, Flag, [](Parser& p, Text) { return p.help = true; }},
    {"version", 'V', Anywhere, Flag, [](Parser& p, Text) { return p.version = true; }},
    // receive
    {"port", 'p', Receive | TcpServer, Value, [](Parser& p, Text v) { return p.Number(v, 0, 65535, p.options.port.receivePort); }},
    {"join", 'j', Receive, Value, [](Parser& p, Text v) {
         // The join flag is set before the group resolves. A failure stops the parse anyway.
         p.options.port.joinMulticast = 1;
         return p.Address(v, p.options.port.multicastGroup);
     }},
    {"interface", 0, Receive, Value, [](Parser& p, Text v) { return p.Address(v, p.options.localAddress.emplace()); }},
    {"hex", 'x', Receive, Flag, [](Parser& p, Text) { p.options.display.format = TextFormat::Hex; return true; }},
    {"ascii", 'a', Receive, Flag, [](Parser& p, Text) { p.options.display.format = TextFormat::Ascii; return true; }},
    // send
    {"to", 't', Send | TcpClient, Value, [](Parser& p, Text v) { return p.Destination(v); }},
    // tcp-client
    {"local-port", 0, TcpClient, Value, [](Parser& p, Text v) { return p.Number(v, 0, 65535, p.options.port.localPort); }},
    // tcp-server
    {"bind", 0, TcpServer, Value, [](Parser& p, Text v) { return p.Address(v, p.options.port.bindAddress); }},
    {"max-clients", 0, TcpServer, Value, [](Parser& p, Text v) { return p.Number(v, 1, MaxClientsLimit, p.options.port.maxClients); }},
    {"to-client", 0, TcpServer, Value, [](Parser& p, Text v) { return p.Endpoint(v, p.options.toClient.emplace()); }},
    // serial
    {"device", 'd', Serial, Value, [](Parser& p, Text v) {
         // The path is stored as given. Whether it opens is found only when the port starts.
         p.options.line.devicePath = v;
         return p.deviceGiven = true;
     }},
    {"baud", 'b', Serial, Value, [](Parser& p, Text v) { return p.Number(v, 1, 2'147'483'647, p.options.line.baudRate); }},
    {"parity", 0, Serial, Value, [](Parser& p, Text v) {
         // The index follows the order none, even, odd: 0, 1, 2.
         return p.Choice(v, std::map<std::string, int>{{"none", 0}, {"even", 1}, {"odd", 2}}, "none, even or odd",
                         p.options.line.parityIndex);
     }},
    {"data-bits", 0, Serial, Value, [](Parser& p, Text v) { return p.Number(v, 5, 8, p.options.line.dataBits); }},
    {"stop-bits", 0, Serial, Value, [](Parser& p, Text v) {
         // "1.5" is index 1. The map's keys are the exact texts, so "1.0" is refused.
         return p.Choice(v, std::map<std::string, int>{{"1", 0}, {"1.5", 1}, {"2", 2}}, "1, 1.5 or 2",
                         p.options.line.stopBitsIndex);
     }},
    {"flow", 0, Serial, Value, [](Parser& p, Text v) {
         return p.Choice(v,
                         std::map<std::string, FlowControl>{{"none", FlowControl::None},
                                                            {"rtscts", FlowControl::RtsCts},
                                                            {"xonxoff", FlowControl::XonXoff}},
                         "none, rtscts or xonxoff", p.options.line.flowControl);
     }},
    {"list", 0, Serial, Flag, [](Parser& p, Text) { return p.options.listDevices = true; }},
    {"hide-sent", 0, Streams, Flag, [](Parser& p, Text) { return p.On(p.options.display.hideSerialSent); }},
    {"reconnect", 0, Serial | TcpClient, Flag, [](Parser& p, Text) { return p.options.reconnect = true; }},
    // send and serial
    {"hex", 'x', Senders, Value, [](Parser& p, Text v) { return p.Message(TextFormat::Hex, v); }},
    {"ascii", 'a', Senders, Value, [](Parser& p, Text v) { return p.Message(TextFormat::Ascii, v); }},
    {"interval", 'i', Senders, Value, [](Parser& p, Text v) { return p.Interval(v); }},
    {"single", 0, Senders, Flag, [](Parser& p, Text) { return p.options.single = true; }},
    // talking to a device: what is sent
    {"eol", 0, Talkers, Value, [](Parser& p, Text v) { return p.MessageField(ParseLineEnding(v), p.fields.lineEnding); }},
    {"checksum", 0, Talkers, Value, [](Parser& p, Text v) {
         return p.MessageField(ParseChecksumField(v), p.fields.checksum.emplace());
     }},
    {"counter", 0, Talkers, Value, [](Parser& p, Text v) {
         return p.MessageField(ParseCounterField(v), p.fields.counter.emplace());
     }},
    {"messages", 0, Talkers, Value, [](Parser& p, Text v) {
         p.messagesPath = v;
         // An empty name fails through Fail, whose false becomes the lambda's result.
         return !v.empty() || p.Fail("--messages needs a file name");
     }},
    // and what is received
    {"check", 0, Receivers, Value, [](Parser& p, Text v) { return p.OptionalField(ParseChecksumField(v), p.check); }},
    {"seq", 0, Receivers, Value, [](Parser& p, Text v) { return p.OptionalField(ParseCounterField(v), p.sequence); }},
    {"reply", 0, Receivers, Value, [](Parser& p, Text v) { return p.Reply(v); }},
    {"reply-delay", 0, Receivers, Value, [](Parser& p, Text v) { return p.Number(v, 0, MaxReplyDelayMs, p.replyDelay); }},
    {"expect", 0, Receivers, Value, [](Parser& p, Text v) { return p.Expect(v); }},
    {"timeout", 0, Receivers, Value, [](Parser& p, Text v) {
         // The range starts at 1, so a timeout of 0 is refused.
         return p.Number(v, 1, MaxNoReplyTimeoutMs, p.timeout.emplace());
     }},
    // every port
    {"display", 0, Ports, Value, [](Parser& p, Text v) {
         return p.Choice(v, std::map<std::string, TextFormat>{{"hex", TextFormat::Hex}, {"ascii", TextFormat::Ascii}},
                         "hex or ascii", p.options.display.format);
     }},
    {"sender", 0, Ports, Flag, [](Parser& p, Text) { return p.On(p.options.display.showSender); }},
    {"time", 0, Ports, Flag, [](Parser& p, Text) { return p.On(p.options.display.showTime); }},
    {"show-all", 0, Ports, Flag, [](Parser& p, Text) { return p.On(p.options.display.showAllMessages); }},
    {"hide-marks", 0, Ports, Flag, [](Parser& p, Text) { return p.On(p.options.display.hideSerialMarks); }},
    {"rule1", 0, Ports, Value, [](Parser& p, Text v) { return p.Rule(v, 1); }},
    {"rule2", 0, Ports, Value, [](Parser& p, Text v) { return p.Rule(v, 2); }},
    {"rule3", 0, Ports, Value, [](Parser& p, Text v) { return p.Rule(v, 3); }},
    {"count", 'c', Ports, Value, [](Parser& p, Text v) { return p.Number(v, 1L, 1'000'000'000L, p.options.count.emplace()); }},
    {"seconds", 's', Ports, Value, [](Parser& p, Text v) { return p.Seconds(v, 0, p.options.seconds); }},
    {"stats", 0, Ports, MaybeValue, [](Parser& p, Text v) { return p.Stats(v); }},
    {"capture", 0, Ports, Value, [](Parser& p, Text v) { return p.Record(CaptureFormat::Pcapng, v); }},
    {"log", 0, Ports, Value, [](Parser& p, Text v) { return p.Record(CaptureFormat::TextLog, v); }},
    {"raw", 'r', Ports, Flag, [](Parser& p, Text) { return p.options.raw = true; }},
    {"encoding", 'e', Ports, Value, [](Parser& p, Text v) {
         p.options.encoding = v;
         // As with --messages, an empty value is refused through Fail.
         return !v.empty() || p.Fail("--encoding needs a name");
     }},
};

// Options row 3 ("port") gets 259. Values of 256 and above never clash with a short option's
// character.
constexpr int LongOptionBase = 256; // getopt_long's value of a long option: this + its index

// getopt_long's tables for the options of one kind.
struct GetoptTables {
    std::string shortOptions = "+:"; // stop at the first operand; report a missing value as ':'
    std::vector<option> longOptions;
    // Holds both the long values (256 and above) and the short characters, so either kind of
    // getopt result finds its row and its long name.
    std::map<int, const OptionEntry*> byValue;

    // For example, for receive the short string becomes "+:hVp:j:xa" followed by the shared Ports
    // options, such as "c:s:re:". -x is a flag there, while the senders get "x:".
    explicit GetoptTables(unsigned kind)
    {
        for (std::size_t i = 0; i < std::size(Options); ++i) {
            const OptionEntry& entry = Options[i];
            if ((entry.kinds & kind) == 0)
                continue;
            const int value = LongOptionBase + static_cast<int>(i);
            // flag is nullptr, so getopt_long returns val (the row's value) rather than storing
            // it.
            longOptions.push_back({entry.name, entry.value, nullptr, value});
            byValue[value] = &entry;
            if (entry.shortName != 0) {
                shortOptions += entry.shortName;
                // A Value option gets one colon and a MaybeValue two. A flag gets none.
                shortOptions += entry.value == Value ? ":" : entry.value == MaybeValue ? "::" : "";
                // The short character leads to the same row, so -p and --port run the same apply.
                byValue[entry.shortName] = &entry;
            }
        }
        // getopt_long needs an all-zero entry to find the end of the long options.
        longOptions.push_back({nullptr, 0, nullptr, 0});
    }

    std::string Name(int value) const
    {
        const auto it = byValue.find(value);
        if (it != byValue.end())
            return std::string("--") + it->second->name;
        // A value with no row between 1 and 255 is shown as a short option, e.g. "-q". Anything
        // else gives an empty name.
        return value > 0 && value < LongOptionBase ? std::string("-") + static_cast<char>(value) : std::string();
    }
};

std::string UnknownOption(const GetoptTables& tables, const std::string& argument)
{
    // For a known option, optopt holds its value when getopt_long reports a value attached to an
    // option that takes none, e.g. "--sender=1".
    if (tables.byValue.contains(optopt)) // a value given to an option that takes none
        return tables.Name(optopt) + " takes no value";
    if (optopt != 0)
        return "unknown option " + tables.Name(optopt);
    // optopt 0 means a long option that matched no name, or an abbreviation that fits several.
    // getopt_long accepts any unique prefix, so "--disp" reads as --display. The "=value" part is
    // cut off the echo.
    return "unknown or ambiguous option " + argument.substr(0, argument.find('='));
}

std::optional<PortKind> KindNamed(const std::string& name)
{
    // The first row of a name: "serial" is line 1, the command line's only line.
    for (const PortKindRow& row : PortKindTable())
        if (row.cliName == name)
            return row.kind;
    // An unknown word leaves ParseArguments with no kind, so it scans with the NoKind table.
    return std::nullopt;
}

// Both serial kinds share the Serial bit. The switch covers every enumerator, and the two serial
// cases reach the final return.
unsigned KindMask(PortKind kind)
{
    switch (kind) {
    case PortKind::UdpReceive: return Receive;
    case PortKind::UdpSend: return Send;
    case PortKind::TcpClient: return TcpClient;
    case PortKind::TcpServer: return TcpServer;
    case PortKind::Serial1:
    case PortKind::Serial2: break;
    }
    return Serial;
}

} // namespace

ParseResult ParseArguments(const std::vector<std::string>& arguments)
{
    // arguments[0] is the program name, so a single element means nothing follows it.
    if (arguments.size() < 2)
        return UsageError{"no port kind given"};
    // "help" as a word, not an option, works as well.
    if (arguments[1] == "help")
        return HelpRequested{};
    const std::optional<PortKind> kind = KindNamed(arguments[1]);
    // With a port kind, it plays the program name and getopt reads what follows it.
    const std::size_t first = kind ? 1 : 0;
    // For "tembrel-cli send -t h", args is ["send", "-t", "h"] and argc is 3. Without a kind, the
    // program name stays as args[0].
    std::vector<std::string> args(arguments.begin() + static_cast<std::ptrdiff_t>(first), arguments.end());
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    // args owns the strings that argv points into and must outlive the scan. getopt_long may
    // permute argv but never frees it.
    argv.push_back(nullptr);

    Parser parser;
    // Without a kind this default is never used: the parse ends in help, version or an error.
    parser.options.kind = kind.value_or(PortKind::UdpReceive);
    const GetoptTables tables(kind ? KindMask(*kind) : NoKind);
    const int argc = static_cast<int>(args.size());
    optind = 0; // a full new scan
    opterr = 0; // the messages are ours
    // The scan stops at the first recorded error, or at the first operand because of the leading
    // '+'.
    for (int value; !parser.error && (value = ::getopt_long(argc, argv.data(), tables.shortOptions.c_str(),
                                                            tables.longOptions.data(), nullptr)) != -1;) {
        // Before a kind, only --help and --version exist, so any other option means the kind word
        // is missing or out of place.
        if (value == '?' && !kind) {
            parser.Fail("the port kind (receive, send, tcp-client, tcp-server or serial) comes first");
        } else if (value == '?') {
            // optind - 1 is the argument getopt_long has just read, echoed when the option had no
            // short form.
            parser.Fail(UnknownOption(tables, args[static_cast<std::size_t>(optind - 1)]));
        } else if (value == ':') {
            parser.Fail(tables.Name(optopt) + " needs a value");
        } else {
            // Every value other than '?' and ':' comes from these tables, so at() always finds the
            // row.
            const OptionEntry& entry = *tables.byValue.at(value);
            parser.flag = std::string("--") + entry.name;
            parser.valueGiven = optarg != nullptr;
            // apply's result is not needed: a failed option has already recorded its message
            // through Fail.
            entry.apply(parser, optarg != nullptr ? optarg : "");
        }
    }
    // An error outranks --help. For example, "receive --help --bogus" reports the unknown option.
    if (parser.error)
        return UsageError{*parser.error};
    if (parser.help)
        return HelpRequested{};
    if (parser.version)
        return VersionRequested{};
    // Without a kind, the word that stopped the scan is named: "tembrel-cli recv" gives "unknown
    // port kind 'recv'".
    if (!kind)
        return UsageError{optind < argc ? "unknown port kind '" + args[static_cast<std::size_t>(optind)] + "'"
                                        : "no port kind given"};
    // With a kind, any operand left over is refused, e.g. "send -t h extra".
    if (optind < argc)
        return UsageError{"unexpected argument '" + args[static_cast<std::size_t>(optind)] + "'"};

    CliOptions& options = parser.options;
    // All these checks run, but Fail keeps only the first message.
    if (options.kind == PortKind::UdpSend && !parser.toGiven)
        parser.Fail("send needs --to HOST[:PORT]");
    if (options.kind == PortKind::TcpClient && !parser.toGiven)
        parser.Fail("tcp-client needs --to HOST:PORT");
    // KindNamed gives a serial port's first row, so a command-line serial port is always Serial1.
    // --list needs no device.
    if (options.kind == PortKind::Serial1 && !parser.deviceGiven && !options.listDevices)
        parser.Fail("serial needs --device PATH");
    if (options.single && parser.intervalGiven)
        parser.Fail("--interval and --single exclude each other");
    // Encoding conversion and the message file run only when the options are otherwise valid.
    if (!parser.error)
        parser.MessagesToGbk();
    if (parser.error)
        return UsageError{*parser.error};
    // The send mode and port kind are copied into every settings block that carries them, so each
    // block agrees with the others.
    const SendMode mode = options.single ? SendMode::SingleStep : SendMode::Cyclic;
    options.port.sendMode = options.line.sendMode = mode;
    options.port.portKind = options.display.portKind = options.kind;
    return options;
}

} // namespace tembrel::cli

#include "cli/cli_options.h"

#include "engine/engine_limits.h"
#include "engine/local_address.h"

#include <charconv>
#include <cstdint>
#include <functional>
#include <map>

namespace tembrel::cli {

const char* const UsageText =
    "usage: tembrel-cli receive [--port N] [--join GROUP] [--interface ADDR] [display options]\n"
    "       tembrel-cli send    --to ADDR[:PORT] [--hex TEXT | --ascii TEXT]... [--interval MS | --single] [display options]\n"
    "       tembrel-cli serial  --device PATH [--baud N] [--parity none|even|odd] [--data-bits 5-8]\n"
    "                           [--stop-bits 1|1.5|2] [--hex TEXT | --ascii TEXT]... [--interval MS | --single] [display options]\n"
    "       tembrel-cli --help\n";

const char* const HelpText = R"(tembrel-cli runs one tembrel port without a window: the same worker, display
pump, formatter and pacing as a port window of the desktop program, with the
display written to stdout.

Ports
  receive   a UDP receive port
    --port N            local UDP port (default 1999)
    --join GROUP        also receive what is sent to multicast GROUP
    --interface ADDR    this machine's address, the interface of the join
                        (default: found as the desktop program finds it)
  send      a UDP send port
    --to ADDR[:PORT]    destination (port default 1999)
  serial    a serial port
    --device PATH       the line's device, e.g. /dev/ttyUSB0
    --baud N            any integer rate (default 9600)
    --parity P          none, even or odd (default none)
    --data-bits N       5 to 8 (default 8)
    --stop-bits S       1, 1.5 (5 data bits only) or 2 (default 1)

Sending (send and serial)
  --hex TEXT            a stored message written as hexadecimal digits
  --ascii TEXT          a stored message written as characters (its bytes as given)
                        Up to four, in order, all enabled; without any, the
                        default message "00 11 22 33 44" (hex) is sent.
  --interval MS         send the stored messages in turn every MS milliseconds
                        (the default, 1000 ms)
  --single              one send per line read on stdin: an empty line sends the
                        next stored message, a line with text sends that text in
                        the format of the first stored message; the port ends
                        shortly after stdin ends

Display
  --hex | --ascii       (receive) payload as hexadecimal digits (default) or characters
  --display hex|ascii   the same, for every port kind
  --sender              add the sender's address: (from:a.b.c.d)
  --time                add the local date and time: (time:mm/dd/yy,hh:mm:ss)
  --hide-marks          no ">" / "<" direction marks (serial)
  --hide-sent           do not show sent messages (serial)
  --rule1 ACTION,CMP,N  length rule 1: ACTION show|hide, CMP lt|eq|gt, N 0-255
  --rule2 ACTION,CMP,N  length rule 2
  --rule3 ACTION,INDEX,VALUE
                        byte rule: show (or hide) messages whose byte INDEX is VALUE

Ending
  --count N             end after N counted messages (messages with a payload)
  --seconds S           end after S seconds
  Ctrl+C (SIGINT) or SIGTERM ends at once. Each ends the port the orderly way and
  exits 0; a port that cannot open exits 2 (its message goes to stderr), and so
  do bad arguments.

Output
  default               one message per line (line breaks as LF)
  --raw                 exactly the bytes the port's display receives (CRLF line
                        breaks, each message starting with CRLF)
)";

namespace {

struct Parser {
    explicit Parser(const std::vector<std::string>& arguments) : args(arguments) {}

    const std::vector<std::string>& args;
    std::size_t next = 1;
    CliOptions options;
    std::optional<std::string> error;
    bool messagesGiven = false;
    int messageCount = 0;
    bool toGiven = false, deviceGiven = false, intervalGiven = false;

    bool Fail(std::string message)
    {
        if (!error)
            error = std::move(message);
        return false;
    }

    std::optional<std::string> Value(const std::string& flag)
    {
        if (next >= args.size()) {
            Fail(flag + " needs a value");
            return std::nullopt;
        }
        return args[next++];
    }

    template <typename T>
    std::optional<T> Number(const std::string& flag, const std::string& text, T low, T high)
    {
        T value{};
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (ec != std::errc{} || end != text.data() + text.size() || value < low || value > high) {
            Fail(flag + ": '" + text + "' is not a number from " + std::to_string(low) + " to " + std::to_string(high));
            return std::nullopt;
        }
        return value;
    }

    std::optional<std::uint32_t> Address(const std::string& flag, const std::string& text)
    {
        const std::uint32_t address = ParseHostOrderAddress(text);
        if (address == 0xFFFFFFFFu && text != "255.255.255.255") {
            Fail(flag + ": '" + text + "' is not an IPv4 address");
            return std::nullopt;
        }
        return address;
    }

    bool Rule(const std::string& flag, const std::string& text, int rule)
    {
        std::vector<std::string> parts;
        std::size_t start = 0;
        for (std::size_t comma; (comma = text.find(',', start)) != std::string::npos; start = comma + 1)
            parts.push_back(text.substr(start, comma - start));
        parts.push_back(text.substr(start));
        if (parts.size() != 3)
            return Fail(flag + " takes three values separated by commas");
        static const std::map<std::string, std::string> actions{{"show", "显示"}, {"hide", "不显示"}};
        static const std::map<std::string, std::string> comparisons{{"lt", "小于"}, {"eq", "等于"}, {"gt", "大于"}};
        const auto action = actions.find(parts[0]);
        if (action == actions.end())
            return Fail(flag + ": the action is show or hide");
        DisplaySettings& d = options.display;
        if (rule == 3) {
            const auto index = Number<int>(flag, parts[1], 0, 255);
            const auto value = Number<int>(flag, parts[2], 0, 255);
            if (!index || !value)
                return false;
            d.rule3Enabled = 1;
            d.rule3Action = action->second;
            d.rule3Index = *index;
            d.rule3Value = *value;
            return true;
        }
        const auto comparison = comparisons.find(parts[1]);
        if (comparison == comparisons.end())
            return Fail(flag + ": the comparison is lt, eq or gt");
        const auto length = Number<int>(flag, parts[2], 0, 255);
        if (!length)
            return false;
        (rule == 1 ? d.rule1Enabled : d.rule2Enabled) = 1;
        (rule == 1 ? d.rule1Action : d.rule2Action) = action->second;
        (rule == 1 ? d.rule1Comparison : d.rule2Comparison) = comparison->second;
        (rule == 1 ? d.rule1Length : d.rule2Length) = *length;
        return true;
    }

    bool Message(TextFormat format, const std::string& flag)
    {
        const auto text = Value(flag);
        if (!text)
            return false;
        if (messageCount == static_cast<int>(StoredMessageCount))
            return Fail("at most four messages");
        if (!messagesGiven) {
            options.port.messages = {};
            messagesGiven = true;
        }
        options.port.messages[static_cast<std::size_t>(messageCount++)] = {1, format, *text};
        return true;
    }

    bool Common(const std::string& flag)
    {
        DisplaySettings& d = options.display;
        if (flag == "--sender") d.showSender = 1;
        else if (flag == "--time") d.showTime = 1;
        else if (flag == "--hide-marks") d.hideSerialMarks = 1;
        else if (flag == "--raw") options.raw = true;
        else if (flag == "--display") {
            const auto v = Value(flag);
            if (!v) return false;
            if (*v == "hex") d.format = TextFormat::Hex;
            else if (*v == "ascii") d.format = TextFormat::Ascii;
            else return Fail("--display is hex or ascii");
        } else if (flag == "--rule1" || flag == "--rule2" || flag == "--rule3") {
            const auto v = Value(flag);
            return v && Rule(flag, *v, flag.back() - '0');
        } else if (flag == "--count") {
            const auto v = Value(flag);
            const auto n = v ? Number<long>(flag, *v, 1, 1'000'000'000L) : std::nullopt;
            if (!n) return false;
            options.count = n;
        } else if (flag == "--seconds") {
            const auto v = Value(flag);
            if (!v) return false;
            const auto n = Number<double>(flag, *v, 0.0, 1e9);
            if (!n) return false;
            options.seconds = n;
        } else {
            return Fail("unknown option " + flag);
        }
        return true;
    }

    bool Receive(const std::string& flag)
    {
        PortSettings& p = options.port;
        if (flag == "--port") {
            const auto v = Value(flag);
            const auto n = v ? Number<int>(flag, *v, 0, 65535) : std::nullopt;
            if (!n) return false;
            p.receivePort = *n;
        } else if (flag == "--join") {
            const auto v = Value(flag);
            const auto a = v ? Address(flag, *v) : std::nullopt;
            if (!a) return false;
            p.joinMulticast = 1;
            p.multicastGroup = *a;
        } else if (flag == "--interface") {
            const auto v = Value(flag);
            if (!v || !Address(flag, *v)) return false;
            options.localAddressText = *v;
        } else if (flag == "--hex") {
            options.display.format = TextFormat::Hex;
        } else if (flag == "--ascii") {
            options.display.format = TextFormat::Ascii;
        } else {
            return Common(flag);
        }
        return true;
    }

    bool Sending(const std::string& flag)
    {
        if (flag == "--hex") return Message(TextFormat::Hex, flag);
        if (flag == "--ascii") return Message(TextFormat::Ascii, flag);
        if (flag == "--single") {
            options.single = true;
            return true;
        }
        if (flag == "--interval") {
            const auto v = Value(flag);
            const auto n = v ? Number<int>(flag, *v, 0, 86'400'000) : std::nullopt;
            if (!n) return false;
            intervalGiven = true;
            options.port.sendInterval = options.line.sendInterval = *n;
            return true;
        }
        return Common(flag);
    }

    bool Send(const std::string& flag)
    {
        if (flag != "--to")
            return Sending(flag);
        const auto v = Value(flag);
        if (!v) return false;
        const std::size_t colon = v->find(':');
        const auto address = Address(flag, v->substr(0, colon));
        if (!address) return false;
        options.port.destinationAddress = *address;
        if (colon != std::string::npos) {
            const auto port = Number<int>(flag, v->substr(colon + 1), 0, 65535);
            if (!port) return false;
            options.port.destinationPort = *port;
        }
        toGiven = true;
        return true;
    }

    bool Serial(const std::string& flag)
    {
        SerialLineSettings& l = options.line;
        if (flag == "--device") {
            const auto v = Value(flag);
            if (!v) return false;
            l.devicePath = *v;
            deviceGiven = true;
        } else if (flag == "--baud") {
            const auto v = Value(flag);
            const auto n = v ? Number<int>(flag, *v, 1, 2'147'483'647) : std::nullopt;
            if (!n) return false;
            l.baudRate = *n;
        } else if (flag == "--parity") {
            const auto v = Value(flag);
            if (!v) return false;
            static const std::map<std::string, int> parities{{"none", 0}, {"even", 1}, {"odd", 2}};
            const auto it = parities.find(*v);
            if (it == parities.end()) return Fail("--parity is none, even or odd");
            l.parityIndex = it->second;
        } else if (flag == "--data-bits") {
            const auto v = Value(flag);
            const auto n = v ? Number<int>(flag, *v, 5, 8) : std::nullopt;
            if (!n) return false;
            l.dataBits = *n;
        } else if (flag == "--stop-bits") {
            const auto v = Value(flag);
            if (!v) return false;
            static const std::map<std::string, int> stops{{"1", 0}, {"1.5", 1}, {"2", 2}};
            const auto it = stops.find(*v);
            if (it == stops.end()) return Fail("--stop-bits is 1, 1.5 or 2");
            l.stopBitsIndex = it->second;
        } else if (flag == "--hide-sent") {
            options.display.hideSerialSent = 1;
        } else {
            return Sending(flag);
        }
        return true;
    }

    ParseResult Run()
    {
        if (args.size() < 2)
            return UsageError{"no port kind given"};
        const std::string& command = args[1];
        if (command == "--help" || command == "-h" || command == "help")
            return HelpRequested{};
        std::function<bool(const std::string&)> option;
        if (command == "receive") {
            options.kind = PortKind::UdpReceive;
            option = [this](const std::string& f) { return Receive(f); };
        } else if (command == "send") {
            options.kind = PortKind::UdpSend;
            option = [this](const std::string& f) { return Send(f); };
        } else if (command == "serial") {
            options.kind = PortKind::Serial1;
            option = [this](const std::string& f) { return Serial(f); };
        } else {
            return UsageError{"unknown port kind '" + command + "'"};
        }
        for (next = 2; next < args.size() && !error;) {
            const std::string flag = args[next++];
            if (flag == "--help" || flag == "-h")
                return HelpRequested{};
            option(flag);
        }
        if (!error && options.kind == PortKind::UdpSend && !toGiven)
            Fail("send needs --to ADDR[:PORT]");
        if (!error && options.kind == PortKind::Serial1 && !deviceGiven)
            Fail("serial needs --device PATH");
        if (!error && options.single && intervalGiven)
            Fail("--interval and --single exclude each other");
        if (error)
            return UsageError{*error};
        const SendMode mode = options.single ? SendMode::SingleStep : SendMode::Cyclic;
        options.port.sendMode = options.line.sendMode = mode;
        options.port.portKind = options.display.portKind = options.kind;
        return options;
    }
};

} // namespace

ParseResult ParseArguments(const std::vector<std::string>& arguments)
{
    Parser parser(arguments);
    return parser.Run();
}

} // namespace tembrel::cli

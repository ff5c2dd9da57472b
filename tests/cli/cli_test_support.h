#pragma once
// What the tembrel-cli tests share: a wait for the child to have bound its port, a send
// port's arguments, the hexadecimal form the display uses, a check of the datagrams that
// arrive, and stand-ins for the time stamps the display writes.

#include "fixtures/cli_process.h"
#include "fixtures/hex_text.h"
#include "fixtures/udp_socket.h"
#include "fixtures/wait_until.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

namespace tembrel::test {

// Waits until the receive port of `cli` is bound, so what the test sends is not lost.
inline bool WaitForReceivePort(CliProcess& cli, std::uint16_t port)
{
    return WaitUntil([&] { return UdpPortBound(port) || !cli.Running(); }) && cli.Running();
}

// The arguments of a send port to 127.0.0.1:`port`, then `more`.
inline std::vector<std::string> SendArgs(std::uint16_t port, std::vector<std::string> more)
{
    std::vector<std::string> args{"send", "--to", "127.0.0.1:" + std::to_string(port)};
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// Checks that the `expected` datagrams arrive at `listener` in this order; stops at the first
// one missing.
inline void ExpectDatagrams(UdpSocket& listener, CliProcess& cli, const std::vector<std::string>& expected)
{
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const std::optional<std::string> datagram = listener.Receive();
        ASSERT_TRUE(datagram) << "datagram " << i << " did not come; stderr: " << cli.Stderr();
        EXPECT_EQ(HexText(*datagram), HexText(expected[i])) << "datagram " << i;
    }
}

// Replaces every "(time:mm/dd/yy,hh:mm:ss)" with "(time:*)" after checking that each holds
// a valid date and time; a malformed stamp is left as it is, so the comparison shows it.
inline std::string MaskTimeStamps(const std::string& text)
{
    static const std::regex stamp(
        R"(\(time:(0[1-9]|1[0-2])/(0[1-9]|[12][0-9]|3[01])/[0-9]{2},([01][0-9]|2[0-3]):[0-5][0-9]:[0-5][0-9]\))");
    return std::regex_replace(text, stamp, "(time:*)");
}

// One --stats line: its counts by name. The reply times ("reply_ms_p50=1.234" or "-") are
// not counts: StatsFigure reads them.
using Stats = std::map<std::string, std::uint64_t>;

// Every stats line on `err`, in order; nothing when a line there is not one.
inline std::optional<std::vector<Stats>> StatsLines(const std::string& err)
{
    static const std::regex line("tembrel-cli: stats( [a-z0-9_]+=[-0-9.]+)+\n");
    static const std::regex pair(" ([a-z0-9_]+)=([0-9]+)(?= |\n)");
    std::vector<Stats> lines;
    std::size_t at = 0;
    for (std::smatch m; at < err.size() && std::regex_search(err.cbegin() + static_cast<std::ptrdiff_t>(at), err.cend(), m,
                                                               line, std::regex_constants::match_continuous);
         at += static_cast<std::size_t>(m.length())) {
        Stats stats;
        const std::string text = m.str();
        for (auto it = std::sregex_iterator(text.begin(), text.end(), pair); it != std::sregex_iterator(); ++it)
            stats[(*it)[1]] = std::stoull((*it)[2]);
        lines.push_back(stats);
    }
    if (at != err.size())
        return std::nullopt;
    return lines;
}

// The value of `name` in the last stats line on `err`, as written.
inline std::optional<std::string> StatsFigure(const std::string& err, const std::string& name)
{
    const std::size_t line = err.rfind("tembrel-cli: stats ");
    if (line == std::string::npos)
        return std::nullopt;
    const std::size_t at = err.find(" " + name + "=", line);
    if (at == std::string::npos)
        return std::nullopt;
    const std::size_t start = at + name.size() + 2;
    return err.substr(start, err.find_first_of(" \n", start) - start);
}

inline std::string Repeat(std::string_view piece, int times)
{
    std::string text;
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}

} // namespace tembrel::test

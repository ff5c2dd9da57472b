/*
 * Builds display and log text for message records. FormatDisplayText first handles the pause and
 * connection events, then applies the two length rules and the byte rule to whole messages, then
 * writes the direction mark, sender, time and payload. FormatLogLine uses the same pieces but
 * ignores the pause and the rules and always writes the arrival time to the millisecond. Rule
 * actions and comparisons are user texts compared with ComparisonWords from the string table.
 * Notices are loaded from the string table and converted to the display code page once, on first
 * use.
 */
#include "engine/display_formatter.h"

#include "engine/connection_text.h"
#include "engine/display_code_page.h"
#include "engine/port_kind_table.h"
#include "res/string_table.h"

#include <arpa/inet.h>
#include <cstdio>
#include <string_view>

namespace tembrel {
namespace {

bool RulePasses(const ComparisonWords& words, const std::string& action,
                const std::string& comparisonText, int length, int limit)
{
    // Any action text other than the show word means hide, and any comparison that is neither the
    // equal word nor the greater word is taken as Less.
    const bool show = action == words.show;
    const Comparison comparison = comparisonText == words.equal     ? Comparison::Equal
                                  : comparisonText == words.greater ? Comparison::Greater
                                                                    : Comparison::Less;
    return RuleMatches(show, comparison, length, limit);
}

bool PassesFilters(const MessageRecord& record, const DisplaySettings& s,
                   const ComparisonWords& words)
{
    const int length = record.length;
    // Each enabled rule must pass, and the first one that fails hides the message.
    if (s.rule1Enabled && !RulePasses(words, s.rule1Action, s.rule1Comparison, length, s.rule1Length))
        return false;
    if (s.rule2Enabled && !RulePasses(words, s.rule2Action, s.rule2Comparison, length, s.rule2Length))
        return false;
    // The byte rule is ignored when its index falls outside the message, so a short message passes
    // it. For example, index 8 on a 6-byte message skips the rule.
    if (s.rule3Enabled && s.rule3Index >= 0 && s.rule3Index < length) {
        const bool equal = record.payload[static_cast<std::size_t>(s.rule3Index)] == s.rule3Value;
        // With the show action, only messages whose byte equals the value are kept; with any other
        // action, those are the ones hidden.
        if (s.rule3Action == words.show ? !equal : equal)
            return false;
    }
    return true;
}

// The sender's address; a peer of a TCP port with its port, since one address may have many.
void AppendSender(std::string& text, const sockaddr_in& sender, PortKind kind)
{
    char dotted[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &sender.sin_addr, dotted, sizeof dotted);
    text += "(from:";
    text += dotted;
    // Only kinds with connections get the port number appended.
    if (KindHasConnections(kind)) {
        text += ':';
        text += std::to_string(ntohs(sender.sin_port));
    }
    text += ')';
}

void AppendTime(std::string& text, const std::tm& now)
{
    char stamp[64];
    // Month is 1-based and the year has two digits: tm_mon 2 prints as 03, and tm_year 124 prints
    // as 24.
    std::snprintf(stamp, sizeof stamp, "(time:%02d/%02d/%02d,%02d:%02d:%02d)", now.tm_mon + 1,
                  now.tm_mday, now.tm_year % 100, now.tm_hour, now.tm_min, now.tm_sec);
    text += stamp;
}

// The same with milliseconds, from µs since the epoch.
void AppendTimeWithMilliseconds(std::string& text, std::int64_t micros)
{
    const std::time_t seconds = static_cast<std::time_t>(micros / 1'000'000);
    std::tm local{};
    localtime_r(&seconds, &local);
    AppendTime(text, local);
    char millis[8];
    // micros / 1000 % 1000 is the millisecond within the second; for example, 1'234'567 µs gives
    // 234.
    std::snprintf(millis, sizeof millis, ".%03d)", static_cast<int>(micros / 1000 % 1000));
    // This replaces the closing ')' that AppendTime wrote, so the milliseconds sit inside the
    // parentheses, as in 12:00:01.234).
    text.replace(text.size() - 1, 1, millis);
}

void AppendPayload(std::string& text, const MessageRecord& record, TextFormat format)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    const auto* bytes = record.payload.data();
    if (format == TextFormat::Hex) {
        // Each byte becomes three characters, two lowercase hex digits and a space, so hex text
        // always ends with a space.
        text.reserve(text.size() + record.length * 3u);
        for (std::size_t i = 0; i < record.length; ++i) {
            text += kDigits[bytes[i] >> 4];
            text += kDigits[bytes[i] & 0x0F];
            text += ' ';
        }
    } else if (format == TextFormat::Ascii) {
        // Zero bytes are dropped in the ASCII form; any other format appends no payload at all.
        for (std::size_t i = 0; i < record.length; ++i)
            if (bytes[i] != 0)
                text += static_cast<char>(bytes[i]);
    }
}

void AppendUnwrittenNotice(std::string& text, std::uint16_t unwritten)
{
    // The %1 placeholder is replaced by the count, and a notice without %1 is appended whole.
    static const std::string notice = ToDisplayCodePage(LoadResourceString(ids::IDS_SENT_INCOMPLETE));
    static constexpr std::string_view Count = "%1";
    const std::size_t at = notice.find(Count);
    text += notice.substr(0, at);
    if (at != std::string::npos) {
        text += std::to_string(unwritten);
        text += notice.substr(at + Count.size());
    }
}

// After a message whose checksum failed: the mark, a space apart from the payload.
void AppendBadChecksumMark(std::string& text)
{
    static const std::string mark = ToDisplayCodePage(LoadResourceString(ids::IDS_MARK_BAD_CHECKSUM));
    // The space check avoids a double space after hex output, which already ends in one.
    if (text.empty() || text.back() != ' ')
        text += ' ';
    text += mark;
}

// The message's bytes in `format`, and after a sent message the line did not take
// completely, how many bytes did not go out; after a received one whose checksum failed, its
// mark.
void AppendMessage(std::string& text, const MessageRecord& record, TextFormat format)
{
    AppendPayload(text, record, format);
    if (record.Is(RecordType::Sent) && record.unwritten != 0)
        AppendUnwrittenNotice(text, record.unwritten);
    if (record.marks & MarkBadChecksum)
        AppendBadChecksumMark(text);
}

} // namespace

bool RuleMatches(bool show, Comparison comparison, int length, int limit)
{
    bool condition = false;
    switch (comparison) {
    case Comparison::Equal: condition = length == limit; break;
    case Comparison::Greater: condition = length > limit; break;
    case Comparison::Less: condition = length < limit; break;
    }
    // Example: Greater with a limit of 8 and show false passes lengths of 8 and below.
    return show ? condition : !condition;
}

ComparisonWords ComparisonWords::FromStringTable()
{
    return {std::string(LoadResourceString(ids::IDS_WORD_SHOW)),
            std::string(LoadResourceString(ids::IDS_WORD_EQUAL)),
            std::string(LoadResourceString(ids::IDS_WORD_GREATER))};
}

std::optional<FormattedRecord> FormatDisplayText(const MessageRecord& record,
                                                 const DisplaySettings& settings,
                                                 const FormatFlags& flags,
                                                 const ComparisonWords& words,
                                                 const std::tm& now)
{
    if (flags.paused)
        return std::nullopt;
    if (IsConnectionEvent(record.type)) {
        // A line of its own, whatever the rules say: they judge messages.
        FormattedRecord out;
        out.text = "\r\n";
        if (settings.showTime) {
            if (flags.arrivalTimeInMilliseconds)
                AppendTimeWithMilliseconds(out.text, record.arrivalMicros);
            else
                AppendTime(out.text, now);
        }
        out.text += ConnectionEventText(record, flags.portKind);
        return out;
    }
    const bool sent = record.Is(RecordType::Sent);
    // On a stream kind, sent records can be hidden outright.
    if (settings.hideSerialSent && KindIsStream(flags.portKind) && sent)
        return std::nullopt;
    // The rules judge whole messages by their first piece; the caller lets a continuation
    // through only when that piece was shown.
    const bool continuation = record.Is(RecordType::Continuation);
    if (!continuation && !PassesFilters(record, settings, words))
        return std::nullopt;

    FormattedRecord out;
    // A continuation joins the previous line unless the view reports that another line came in
    // between. The sender and time are written only where a line starts.
    const bool newLine = !continuation || flags.continuationOnNewLine;
    if (newLine)
        out.text += "\r\n";
    // The mark is '>' for sent and '<' for received. A continuation gets '<' only when it starts
    // its own line, since it shows received data.
    if (!settings.hideSerialMarks) {
        if (sent)
            out.text += '>';
        else if (record.Is(RecordType::Received) || (continuation && newLine))
            out.text += '<';
    }
    if (settings.showSender && newLine)
        AppendSender(out.text, record.sender, flags.portKind);
    if (settings.showTime && newLine) {
        if (flags.arrivalTimeInMilliseconds)
            AppendTimeWithMilliseconds(out.text, record.arrivalMicros);
        else
            AppendTime(out.text, now);
    }
    AppendMessage(out.text, record, settings.format);
    // A record goes to the separate view only when it was sent and the separateSent flag is set.
    out.target = (sent && flags.separateSent) ? DisplayTarget::Separated : DisplayTarget::View;
    return out;
}

std::string FormatLogLine(const MessageRecord& record, const DisplaySettings& settings, PortKind kind)
{
    std::string line;
    if (IsConnectionEvent(record.type)) {
        // A connection event's log line holds only the millisecond time and the event text, with
        // no sender or mark.
        AppendTimeWithMilliseconds(line, record.arrivalMicros);
        return line + ConnectionEventText(record, kind) + "\r\n";
    }
    // In the log, direction marks are written only for stream kinds.
    if (KindIsStream(kind) && !settings.hideSerialMarks)
        line += record.Is(RecordType::Sent) ? '>' : '<';
    if (settings.showSender)
        AppendSender(line, record.sender, kind);
    AppendTimeWithMilliseconds(line, record.arrivalMicros);
    AppendMessage(line, record, settings.format);
    line += "\r\n";
    return line;
}

} // namespace tembrel

/*
 * Reads and writes the line-based message file. ParseMessageFile splits the content into lines and
 * skips blank and '#' lines. ReadLine breaks each remaining line into a keyword and key/value
 * pairs, and ReadItem takes the known keys through a LineReader into a MessageFile. Any problem is
 * thrown inside as a Fault and caught per line, so the first one ends the parse with its 1-based
 * line number. WriteMessageFile emits the same syntax: Quote writes the escapes that Quoted reads,
 * and texts are converted between the display and file encodings.
 */
#include "engine/message_file.h"

#include "engine/engine_limits.h"
#include "res/string_table.h"

#include <charconv>
#include <map>

namespace tembrel {
namespace {

struct Fault {
    int stringId;
};

// The key=value pairs of one line after its keyword.
using Pairs = std::map<std::string, std::string, std::less<>>;

// Treating '\r' as a space lets the lines of a file with CRLF endings end cleanly.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// A double-quoted value starting at `at` (the opening quote); moves `at` past the closing one.
std::string Quoted(std::string_view line, std::size_t& at)
{
    std::string value;
    for (++at; at < line.size(); ++at) {
        const char c = line[at];
        if (c == '"') {
            ++at;
            // A closing quote must end the value, so text="a"b fails instead of running into the
            // next token.
            if (at < line.size() && !IsSpace(line[at]))
                throw Fault{ids::IDS_FILE_BAD_QUOTE};
            return value;
        }
        if (c != '\\') {
            value += c;
            continue;
        }
        // A backslash as the last character leaves the loop and fails as an unclosed quote; an
        // unknown escape such as \x fails at once.
        if (++at == line.size())
            break;
        switch (line[at]) {
        case '\\': value += '\\'; break;
        case '"': value += '"'; break;
        case 'r': value += '\r'; break;
        case 'n': value += '\n'; break;
        case 't': value += '\t'; break;
        default: throw Fault{ids::IDS_FILE_BAD_QUOTE};
        }
    }
    throw Fault{ids::IDS_FILE_BAD_QUOTE};
}

// The keyword and the pairs of a line that is neither blank nor a comment.
std::string ReadLine(std::string_view line, Pairs& pairs)
{
    std::size_t at = 0;
    const auto skipSpaces = [&] {
        while (at < line.size() && IsSpace(line[at]))
            ++at;
    };
    const auto word = [&] {
        const std::size_t start = at;
        // Words also stop at '=', so a key ends where its value begins. A line such as "message=1"
        // gives the keyword "message" and then an empty key, which is refused.
        while (at < line.size() && !IsSpace(line[at]) && line[at] != '=')
            ++at;
        return std::string(line.substr(start, at - start));
    };
    skipSpaces();
    std::string keyword = word();
    for (skipSpaces(); at < line.size(); skipSpaces()) {
        std::string key = word();
        if (key.empty() || at == line.size() || line[at] != '=')
            throw Fault{ids::IDS_FILE_UNKNOWN_KEY};
        ++at;
        std::string value;
        if (at < line.size() && line[at] == '"') {
            value = Quoted(line, at);
        } else {
            const std::size_t start = at;
            while (at < line.size() && !IsSpace(line[at]))
                ++at;
            value = std::string(line.substr(start, at - start));
            // An unquoted value runs to the next space and may not contain a quote anywhere.
            if (value.find('"') != std::string::npos)
                throw Fault{ids::IDS_FILE_BAD_QUOTE};
        }
        // A key given twice on one line is refused rather than overwritten.
        if (!pairs.emplace(std::move(key), std::move(value)).second)
            throw Fault{ids::IDS_FILE_REPEATED_KEY};
    }
    return keyword;
}

template <typename T>
T Take(const Parsed<T>& parsed)
{
    if (const auto* failure = std::get_if<ParseFailure>(&parsed))
        throw Fault{failure->stringId};
    return std::get<T>(parsed);
}

int Number(std::string_view text, int low, int high)
{
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Only a whole decimal within low..high inclusive is accepted; with low 0, "05" passes while
    // "5ms" and "-1" fail.
    if (text.empty() || ec != std::errc{} || end != text.data() + text.size() || value < low || value > high)
        throw Fault{ids::IDS_FILE_BAD_NUMBER};
    return value;
}

// Reads the pairs a line allows, refusing any other.
class LineReader {
public:
    // The converter is held by reference and must outlive the reader; the pairs are owned so that
    // reading them can remove them.
    LineReader(Pairs pairs, const TextConverter& toDisplay) : pairs_(std::move(pairs)), toDisplay_(toDisplay) {}

    // Reading a key removes it, so End sees only the keys that no call asked for.
    std::optional<std::string> Optional(std::string_view key)
    {
        const auto it = pairs_.find(key);
        if (it == pairs_.end())
            return std::nullopt;
        std::string value = std::move(it->second);
        pairs_.erase(it);
        return value;
    }
    std::string Required(std::string_view key)
    {
        auto value = Optional(key);
        if (!value)
            throw Fault{ids::IDS_FILE_MISSING_KEY};
        return *value;
    }
    std::string Text(std::string_view key)
    {
        std::string value = Required(key);
        // Without a converter the file's text is used as it is; a text the converter rejects fails
        // the line.
        if (!toDisplay_)
            return value;
        auto converted = toDisplay_(value);
        if (!converted)
            throw Fault{ids::IDS_FILE_NOT_GBK};
        return *converted;
    }
    MessageFields Fields()
    {
        MessageFields fields;
        if (const auto eol = Optional("eol"))
            fields.lineEnding = Take(ParseLineEnding(*eol));
        if (const auto checksum = Optional("checksum"))
            fields.checksum = Take(ParseChecksumField(*checksum));
        if (const auto counter = Optional("counter"))
            fields.counter = Take(ParseCounterField(*counter));
        return fields;
    }
    StoredMessage Message()
    {
        StoredMessage message;
        // A message starts enabled. A message line may override this with enabled=, and ReadItem
        // sets reply messages to 0 afterwards.
        message.enabled = 1;
        if (const auto format = Optional("format")) {
            if (*format != "hex" && *format != "ascii")
                throw Fault{ids::IDS_FILE_BAD_FORMAT};
            message.format = *format == "ascii" ? TextFormat::Ascii : TextFormat::Hex;
        }
        message.text = Text("text");
        message.fields = Fields();
        return message;
    }
    void End() const
    {
        if (!pairs_.empty())
            throw Fault{ids::IDS_FILE_UNKNOWN_KEY};
    }

private:
    Pairs pairs_;
    const TextConverter& toDisplay_;
};

void ReadItem(const std::string& keyword, LineReader& reader, MessageFile& file, bool& receiveSeen, bool& quickSeen)
{
    if (keyword == "message") {
        if (file.messages.size() == StoredMessageCount)
            throw Fault{ids::IDS_FILE_TOO_MANY_MESSAGES};
        // enabled is taken out before Message runs, so its value replaces the 1 that Message sets.
        std::optional<std::string> enabled = reader.Optional("enabled");
        StoredMessage message = reader.Message();
        if (enabled)
            message.enabled = Number(*enabled, 0, 1);
        file.messages.push_back(std::move(message));
    } else if (keyword == "reply") {
        if (file.talk.replyRules.size() == MaxReplyRules)
            throw Fault{ids::IDS_FILE_TOO_MANY_RULES};
        ReplyRule rule;
        rule.pattern = reader.Text("match");
        // The match text is only validated here; the rule keeps the text, and the parsed pattern
        // is dropped.
        Take(ParseBytePattern(rule.pattern));
        if (const auto at = reader.Optional("at")) {
            if (*at != "start" && *at != "anywhere")
                throw Fault{ids::IDS_FILE_BAD_PLACE};
            rule.place = *at == "start" ? MatchPlace::Start : MatchPlace::Anywhere;
        }
        if (const auto delay = reader.Optional("delay"))
            rule.delayMs = Number(*delay, 0, MaxReplyDelayMs);
        rule.reply = reader.Message();
        // A reply line reads no enabled key, so one on the line fails at End; the stored reply is
        // always disabled.
        rule.reply.enabled = 0;
        file.talk.replyRules.push_back(std::move(rule));
    } else if (keyword == "receive" && !receiveSeen) {
        receiveSeen = true;
        if (const auto check = reader.Optional("check"))
            file.talk.check = Take(ParseChecksumField(*check));
        if (const auto seq = reader.Optional("seq"))
            file.talk.sequence = Take(ParseCounterField(*seq));
        if (const auto noReply = reader.Optional("no-reply"))
            file.talk.noReplyTimeoutMs = Number(*noReply, 1, MaxNoReplyTimeoutMs);
    } else if (keyword == "quick" && !quickSeen) {
        quickSeen = true;
        file.talk.quickSend = reader.Fields();
    } else if (keyword == "receive" || keyword == "quick") {
        throw Fault{ids::IDS_FILE_REPEATED_KEY};
    } else {
        throw Fault{ids::IDS_FILE_UNKNOWN_LINE};
    }
    // Any key the item did not take fails the line; for example, delay= on a message line.
    reader.End();
}

// A value as a quoted text.
std::string Quote(std::string_view text)
{
    std::string out = "\"";
    for (const char c : text) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '"': out += "\\\""; break;
        case '\r': out += "\\r"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        default: out += c;
        }
    }
    return out + '"';
}

std::string Converted(std::string_view text, const TextConverter& fromDisplay)
{
    if (!fromDisplay)
        return std::string(text);
    // When conversion fails, the display text is written unconverted, so writing never fails.
    return fromDisplay(text).value_or(std::string(text));
}

std::string FieldsText(const MessageFields& fields)
{
    std::string out;
    if (fields.lineEnding != LineEnding::None)
        out += " eol=" + std::string(LineEndingName(fields.lineEnding));
    if (fields.checksum)
        out += " checksum=" + ChecksumFieldText(*fields.checksum);
    if (fields.counter)
        out += " counter=" + CounterFieldText(*fields.counter);
    return out;
}

std::string MessageText(const StoredMessage& message, const TextConverter& fromDisplay)
{
    return std::string(" format=") + (message.format == TextFormat::Ascii ? "ascii" : "hex") +
           " text=" + Quote(Converted(message.text, fromDisplay)) + FieldsText(message.fields);
}

} // namespace

std::variant<MessageFile, MessageFileError> ParseMessageFile(std::string_view content, const TextConverter& toDisplay)
{
    MessageFile file;
    bool receiveSeen = false;
    bool quickSeen = false;
    std::size_t lineNumber = 0;
    // Looping while start <= size reads a last line that has no newline. Content ending in '\n'
    // yields a final empty line, which is skipped. Blank and comment lines still count toward
    // lineNumber.
    for (std::size_t start = 0; start <= content.size();) {
        const std::size_t end = std::min(content.find('\n', start), content.size());
        const std::string_view line = content.substr(start, end - start);
        start = end + 1;
        ++lineNumber;
        const std::size_t first = line.find_first_not_of(" \t\r");
        if (first == std::string_view::npos || line[first] == '#')
            continue;
        try {
            Pairs pairs;
            const std::string keyword = ReadLine(line, pairs);
            LineReader reader(std::move(pairs), toDisplay);
            ReadItem(keyword, reader, file, receiveSeen, quickSeen);
        } catch (const Fault& fault) {
            // The first fault stops parsing, and the partly filled file is discarded.
            return MessageFileError{lineNumber, fault.stringId};
        }
    }
    return file;
}

std::string WriteMessageFile(const MessageFile& file, const TextConverter& fromDisplay)
{
    // The header is a comment line, so reading the file back skips it.
    std::string out = "# tembrel messages\n";
    for (const StoredMessage& message : file.messages)
        out += "message" + MessageText(message, fromDisplay) + " enabled=" + (message.enabled ? "1" : "0") + "\n";
    for (const ReplyRule& rule : file.talk.replyRules) {
        out += "reply match=" + Quote(Converted(rule.pattern, fromDisplay));
        out += rule.place == MatchPlace::Start ? " at=start" : " at=anywhere";
        out += MessageText(rule.reply, fromDisplay);
        out += " delay=" + std::to_string(rule.delayMs) + "\n";
    }
    const TalkSettings& talk = file.talk;
    // The receive line is always written, with no-reply even at its default. The quick line is
    // written only when its fields differ from the default.
    out += "receive no-reply=" + std::to_string(talk.noReplyTimeoutMs);
    if (talk.check)
        out += " check=" + ChecksumFieldText(*talk.check);
    if (talk.sequence)
        out += " seq=" + CounterFieldText(*talk.sequence);
    out += "\n";
    if (talk.quickSend != MessageFields{})
        out += "quick" + FieldsText(talk.quickSend) + "\n";
    return out;
}

void MessageFile::ApplyTo(PortSettings& settings) const
{
    // Every slot of settings is rewritten. Slots past the file's messages get a default
    // StoredMessage, and file messages past the slot count are not applied.
    for (std::size_t i = 0; i < settings.messages.size(); ++i)
        settings.messages[i] = i < messages.size() ? messages[i] : StoredMessage{};
    // The watch pattern is saved before the talk settings are replaced and then put back, because
    // files never carry it.
    const std::string watch = settings.talk.watchPattern;
    settings.talk = talk;
    settings.talk.watchPattern = watch;
}

MessageFile MessageFile::From(const PortSettings& settings)
{
    MessageFile file;
    // All slots are copied, empty ones included, so a written file has one message line per slot.
    file.messages.assign(settings.messages.begin(), settings.messages.end());
    file.talk = settings.talk;
    file.talk.watchPattern.clear();
    return file;
}

} // namespace tembrel

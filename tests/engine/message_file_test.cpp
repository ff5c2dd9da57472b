/*
 * Tests the message file, a line-based text form of a port's stored messages and talk settings.
 * MessageFile::From takes the settings and WriteMessageFile turns them into text. ParseMessageFile
 * reads text back into either a MessageFile or a MessageFileError holding a line number and string
 * id, and ApplyTo copies a parsed file onto settings. The tests cover an exact round trip, the
 * defaults a hand-written file receives, one fault per row with its line, and an optional
 * converter applied to texts as they are read.
 */
#include "engine/message_file.h"
#include "res/string_table.h"

#include <gtest/gtest.h>

namespace tembrel {
namespace {

// A port with something in every part of the file.
PortSettings FullSettings()
{
    PortSettings settings;
    // Quotes, a backslash and a tab in the text must survive the writer's quoting and escaping.
    settings.messages[0] = {1, TextFormat::Ascii, "PING \"quoted\" \\ tab\t", {LineEnding::CrLf, {}, {}}};
    settings.messages[1] = {0, TextFormat::Hex, "01 03 00 00 00 0a",
                            {LineEnding::None, ChecksumField{}, CounterField{2, 2, ByteOrder::Little}}};
    // Slot 2 is left empty and slot 3 holds a CR LF inside its text, so one value must carry line
    // breaks through the file.
    settings.messages[3] = {1, TextFormat::Ascii, "multi\r\nline", {}};
    ReplyRule rule;
    rule.pattern = "01 03 ??";
    rule.place = MatchPlace::Anywhere;
    rule.reply = {0, TextFormat::Hex, "01 03 02 00 2a", {LineEnding::None, ChecksumField{}, {}}};
    // 10'000 ms is the largest delay the parser takes; 10001 is rejected in the fault table.
    rule.delayMs = 10'000;
    settings.talk.replyRules.push_back(rule);
    rule.pattern = "'PING'";
    rule.place = MatchPlace::Start;
    rule.reply = {0, TextFormat::Ascii, "PONG", {LineEnding::Lf, {}, CounterField{4, 4, ByteOrder::Big}}};
    rule.delayMs = 0;
    settings.talk.replyRules.push_back(rule);
    settings.talk.check = ChecksumField{ChecksumAlgorithm::Crc32, 1, -2, ByteOrder::Little};
    settings.talk.sequence = CounterField{0, 4, ByteOrder::Little};
    settings.talk.noReplyTimeoutMs = 250;
    settings.talk.quickSend = {LineEnding::Cr, ChecksumField{ChecksumAlgorithm::Xor8, 0, -1, ByteOrder::Big}, {}};
    return settings;
}

TEST(MessageFile, WhatIsWrittenIsReadBackTheSame)
{
    const MessageFile file = MessageFile::From(FullSettings());
    const std::string text = WriteMessageFile(file);
    const auto parsed = ParseMessageFile(text);
    ASSERT_TRUE(std::holds_alternative<MessageFile>(parsed)) << text;
    EXPECT_EQ(std::get<MessageFile>(parsed), file) << text;

    PortSettings applied;
    applied.talk.watchPattern = "'OK'";
    // ApplyTo leaves watchPattern as it was, so both sides preset it to 'OK' before comparing.
    std::get<MessageFile>(parsed).ApplyTo(applied);
    PortSettings expected = FullSettings();
    expected.talk.watchPattern = "'OK'";
    EXPECT_EQ(applied.messages, expected.messages);
    EXPECT_EQ(applied.talk, expected.talk);
    // Written again, the same text: a file that is only loaded and saved shows no change in a diff.
    EXPECT_EQ(WriteMessageFile(std::get<MessageFile>(parsed)), text);
}

TEST(MessageFile, AHandWrittenFileTakesItsDefaults)
{
    // Comments, blank lines, leading spaces and a CR LF line end are accepted. Keys come in any
    // order, and a value without spaces needs no quotes.
    const auto parsed = ParseMessageFile("# a test\n\n  message text=\"00 11\"\r\n"
                                         "reply match='OK' text=\"'x'\" format=ascii\n"
                                         "message format=ascii text=hi enabled=0\n");
    ASSERT_TRUE(std::holds_alternative<MessageFile>(parsed));
    const MessageFile& file = std::get<MessageFile>(parsed);
    ASSERT_EQ(file.messages.size(), 2u);
    // Unset keys take defaults: enabled 1, hex format and empty fields. Only the two lines written
    // become messages.
    EXPECT_EQ(file.messages[0], (StoredMessage{1, TextFormat::Hex, "00 11", {}}));
    EXPECT_EQ(file.messages[1], (StoredMessage{0, TextFormat::Ascii, "hi", {}}));
    ASSERT_EQ(file.talk.replyRules.size(), 1u);
    EXPECT_EQ(file.talk.replyRules[0].pattern, "'OK'");
    // A reply rule matches at the start unless told otherwise.
    EXPECT_EQ(file.talk.replyRules[0].place, MatchPlace::Start);
    EXPECT_EQ(file.talk.replyRules[0].reply.text, "'x'");
    // Apart from the rules, the receive settings keep their defaults, including
    // DefaultNoReplyTimeoutMs.
    EXPECT_EQ(file.talk, (TalkSettings{{}, {}, {}, file.talk.replyRules, DefaultNoReplyTimeoutMs, {}}));
}

TEST(MessageFile, EveryFaultIsReportedWithItsLine)
{
    struct Row {
        const char* content;
        std::size_t line;
        int why;
    };
    const std::string fourMessages = "message text=1\nmessage text=2\nmessage text=3\nmessage text=4\n";
    std::string seventeenRules;
    for (int i = 0; i < 17; ++i)
        seventeenRules += "reply match=01 text=02\n";
    // Line numbers count from 1 and include blank and comment lines. Quoted values reject an
    // unclosed quote, an unknown escape, and text directly before or after a quote. Delay must lie
    // in 0..10000 and no-reply may not be 0. A key given again on a second receive line still
    // counts as repeated.
    const Row rows[] = {
        {"messages text=1", 1, ids::IDS_FILE_UNKNOWN_LINE},
        {"# fine\nmessage\n", 2, ids::IDS_FILE_MISSING_KEY},
        {"message text=\"open\n", 1, ids::IDS_FILE_BAD_QUOTE},
        {"message text=\"bad \\q escape\"", 1, ids::IDS_FILE_BAD_QUOTE},
        {"message text=\"a\"b", 1, ids::IDS_FILE_BAD_QUOTE},
        {"message text=a\"b", 1, ids::IDS_FILE_BAD_QUOTE},
        {"message text=1 colour=red", 1, ids::IDS_FILE_UNKNOWN_KEY},
        {"message text=1 =x", 1, ids::IDS_FILE_UNKNOWN_KEY},
        {"message text=1 loose", 1, ids::IDS_FILE_UNKNOWN_KEY},
        {"message text=1 text=2", 1, ids::IDS_FILE_REPEATED_KEY},
        {"message text=1 format=bin", 1, ids::IDS_FILE_BAD_FORMAT},
        {"message text=1 enabled=2", 1, ids::IDS_FILE_BAD_NUMBER},
        {"message text=1 eol=lfcr", 1, ids::IDS_FIELD_BAD_LINE_ENDING},
        {"message text=1 checksum=crc64", 1, ids::IDS_FIELD_UNKNOWN_CHECKSUM},
        {"message text=1 counter=0:3", 1, ids::IDS_FIELD_BAD_WIDTH},
        {"\n\nreply text=1", 3, ids::IDS_FILE_MISSING_KEY},
        {"reply match=0 text=1", 1, ids::IDS_PATTERN_BAD},
        {"reply match='' text=1", 1, ids::IDS_PATTERN_EMPTY},
        {"reply match=01 text=1 at=end", 1, ids::IDS_FILE_BAD_PLACE},
        {"reply match=01 text=1 delay=10001", 1, ids::IDS_FILE_BAD_NUMBER},
        {"reply match=01 text=1 delay=-1", 1, ids::IDS_FILE_BAD_NUMBER},
        {"receive seq=0:5", 1, ids::IDS_FIELD_BAD_WIDTH},
        {"receive no-reply=0", 1, ids::IDS_FILE_BAD_NUMBER},
        {"receive check=sum8\nreceive seq=0:1", 2, ids::IDS_FILE_REPEATED_KEY},
        {"quick eol=cr counter=1", 1, ids::IDS_FIELD_BAD_WIDTH},
        {"quick text=1", 1, ids::IDS_FILE_UNKNOWN_KEY},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.content);
        const auto parsed = ParseMessageFile(r.content);
        ASSERT_TRUE(std::holds_alternative<MessageFileError>(parsed));
        EXPECT_EQ(std::get<MessageFileError>(parsed), (MessageFileError{r.line, r.why}));
    }
    // A fifth message fails at its own line, so a file holds at most four. The seventeenth rule
    // fails likewise, allowing sixteen.
    const auto five = ParseMessageFile(fourMessages + "message text=5\n");
    EXPECT_EQ(std::get<MessageFileError>(five), (MessageFileError{5, ids::IDS_FILE_TOO_MANY_MESSAGES}));
    const auto rules = ParseMessageFile(seventeenRules);
    EXPECT_EQ(std::get<MessageFileError>(rules), (MessageFileError{17, ids::IDS_FILE_TOO_MANY_RULES}));
}

TEST(MessageFile, TextsGoThroughTheConverterAndAFailureNamesItsLine)
{
    // The converter stands for UTF-8 to GBK: here it upper-cases, and refuses a '~'.
    const TextConverter toDisplay = [](std::string_view text) -> std::optional<std::string> {
        if (text.find('~') != std::string_view::npos)
            return std::nullopt;
        std::string out(text);
        for (char& c : out)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return out;
    };
    // The converter runs over message texts and reply patterns alike; the pattern's quotes pass
    // through it unchanged.
    const auto parsed = ParseMessageFile("message format=ascii text=ping\nreply match='ab' text=cd\n", toDisplay);
    ASSERT_TRUE(std::holds_alternative<MessageFile>(parsed));
    EXPECT_EQ(std::get<MessageFile>(parsed).messages[0].text, "PING");
    EXPECT_EQ(std::get<MessageFile>(parsed).talk.replyRules[0].pattern, "'AB'");
    const auto refused = ParseMessageFile("message text=1\n\nreply match=01 text=\"a~\"\n", toDisplay);
    EXPECT_EQ(std::get<MessageFileError>(refused), (MessageFileError{3, ids::IDS_FILE_NOT_GBK}));
}

} // namespace
} // namespace tembrel

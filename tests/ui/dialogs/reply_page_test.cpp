// The receive checks and automatic replies: every field read back as loaded, bad fields
// refused with the rule they belong to, the line endings of the stored messages, and the
// message file's export and import through the settings dialog.
#include "dialog_test_support.h"

#include "engine/message_file.h"
#include "ui/controls/gbk_text.h"
#include "ui/controls/icon_button.h"
#include "ui/dialogs/data_exchange.h"
#include "ui/dialogs/message_fields_page.h"
#include "ui/dialogs/message_file_io.h"
#include "ui/dialogs/message_page.h"
#include "ui/dialogs/receive_settings_dialog.h"
#include "ui/dialogs/reply_page.h"
#include "ui/dialogs/send_settings_dialog.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tembrel {
namespace {

// Record texts are in the display's code page.
std::string Gbk(const char* utf8) { return ToGbk(QString::fromUtf8(utf8)).toStdString(); }

// Builds message fields with only the line ending, checksum and counter set. Every other member
// keeps its default.
MessageFields Fields(LineEnding ending, std::optional<ChecksumField> checksum = {},
                     std::optional<CounterField> counter = {})
{
    MessageFields fields;
    fields.lineEnding = ending;
    fields.checksum = checksum;
    fields.counter = counter;
    return fields;
}

// Fills the rule's members in order: pattern, match place, reply and delay.
ReplyRule Rule(std::string pattern, MatchPlace place, StoredMessage reply, int delay)
{
    return {std::move(pattern), place, std::move(reply), delay};
}

TalkSettings Everything()
{
    TalkSettings talk;
    talk.check = ChecksumField{ChecksumAlgorithm::Crc32, 2, -3, ByteOrder::Little};
    talk.sequence = CounterField{4, 2, ByteOrder::Little};
    talk.noReplyTimeoutMs = 250;
    talk.replyRules.push_back(Rule("01 03 ?? 00", MatchPlace::Start,
                                   {0, TextFormat::Hex, "01 03 02 00 2a",
                                    Fields(LineEnding::None, ChecksumField{ChecksumAlgorithm::Crc16Modbus})},
                                   0));
    talk.replyRules.push_back(Rule("'PING'", MatchPlace::Anywhere,
                                   {0, TextFormat::Ascii, Gbk("PONG 好"), Fields(LineEnding::CrLf)}, MaxReplyDelayMs));
    talk.quickSend = Fields(LineEnding::Lf);
    return talk;
}

// Fills every rule slot, and rule i has pattern 'Qi', reply Ai and delay i. Any rule is therefore
// identified by its contents.
TalkSettings SixteenRules()
{
    TalkSettings talk;
    for (int i = 0; i < static_cast<int>(MaxReplyRules); ++i)
        talk.replyRules.push_back(Rule("'Q" + std::to_string(i) + "'", MatchPlace::Start,
                                       {0, TextFormat::Ascii, "A" + std::to_string(i), Fields(LineEnding::Cr)}, i));
    return talk;
}

// The reply page is tested on its own, without a dialog.
class ReplyPageTest : public testing::Test {
protected:
    template <class T> T* Get(int id) { return page.Get<T>(id); }
    // Reads the page; the failure's message, if any, is in `answers`.
    bool Read(TalkSettings& talk)
    {
        // The reader is bound to the page. After Read it reports whether every field passed and
        // which control failed. failed keeps that control for comparison with the page's form.
        FieldReader reader(&page);
        page.Read(reader, talk);
        failed = reader.FailedControl();
        return reader.Ok();
    }

    CReplyPage page;
    QWidget* failed = nullptr;
    test::MessageBoxAnswerer answers;
};

TEST_F(ReplyPageTest, ReadsBackEveryFieldAsLoaded)
{
    // A one-byte counter and a four-byte counter with an 8-bit sum cover both width extremes.
    TalkSettings oneSeqByte;
    oneSeqByte.sequence = CounterField{0, 1, ByteOrder::Big};
    TalkSettings fourSeqBytesAndSum;
    fourSeqBytesAndSum.sequence = CounterField{1, 4, ByteOrder::Big};
    fourSeqBytesAndSum.check = ChecksumField{ChecksumAlgorithm::Sum8, 0, -1, ByteOrder::Big};
    for (const TalkSettings& loaded : {TalkSettings{}, Everything(), SixteenRules(), oneSeqByte, fourSeqBytesAndSum}) {
        // A failure is labelled with the loaded settings written in message-file form.
        SCOPED_TRACE(WriteMessageFile({{}, loaded}));
        page.Load(loaded);
        TalkSettings read;
        // watchPattern starts as "kept", yet the read result must equal the loaded settings. Read
        // therefore also writes watchPattern.
        read.watchPattern = "kept";
        ASSERT_TRUE(Read(read));
        TalkSettings expected = loaded;
        EXPECT_EQ(read, expected);
    }
    EXPECT_TRUE(answers.texts.isEmpty());
}

TEST_F(ReplyPageTest, TheRuleNumberShowsEachRuleAndKeepsEdits)
{
    page.Load(SixteenRules());
    auto* number = Get<QComboBox>(ids::IDC_RULE_NUMBER);
    auto* pattern = Get<QLineEdit>(ids::IDC_RULE_PATTERN);
    EXPECT_EQ(pattern->text(), "'Q0'");
    // Choosing a rule number loads that rule's pattern, reply, delay and line ending into the
    // shared fields.
    number->setCurrentIndex(15);
    EXPECT_EQ(pattern->text(), "'Q15'");
    EXPECT_EQ(Get<QLineEdit>(ids::IDC_RULE_REPLY)->text(), "A15");
    EXPECT_EQ(Get<QLineEdit>(ids::IDC_RULE_DELAY)->text(), "15");
    EXPECT_EQ(Get<QComboBox>(ids::IDC_RULE_EOL)->currentText(), "CR");
    // An emptied pattern frees the rule; the edit on the shown rule is read without moving on.
    pattern->clear();
    number->setCurrentIndex(3);
    Get<QLineEdit>(ids::IDC_RULE_REPLY)->setText("changed");
    TalkSettings read;
    ASSERT_TRUE(Read(read));
    ASSERT_EQ(read.replyRules.size(), MaxReplyRules - 1);
    EXPECT_EQ(read.replyRules[3].reply.text, "changed");
    EXPECT_EQ(read.replyRules.back().pattern, "'Q14'");
}

// Algorithm index 4 brings little-endian order and index 6 big-endian. Going back to 4 shows that
// the order follows each choice, not only the first.
TEST_F(ReplyPageTest, ChoosingAChecksumBringsItsUsualByteOrder)
{
    page.Load({});
    auto* algorithm = Get<QComboBox>(ids::IDC_CHECK_ALGORITHM);
    auto* order = Get<QComboBox>(ids::IDC_CHECK_ORDER);
    for (const auto& [index, text] : {std::pair{4, "低位在前"}, std::pair{6, "高位在前"}, std::pair{4, "低位在前"}}) {
        algorithm->setCurrentIndex(index);
        // activated is emitted by hand, because QComboBox emits it only for a user's choice, not
        // for setCurrentIndex.
        emit algorithm->activated(index);
        EXPECT_EQ(order->currentText(), text);
    }
}

TEST_F(ReplyPageTest, RefusesBadFieldsWithTheirRuleAndStoresNothing)
{
    struct Case {
        const char* what;
        std::function<void(CReplyPage&)> edit;
        int control;
        const char* message;
        // A rule's message numbers rules from one: a bad field in rule index 1 is reported as rule
        // 2.
        int shownRule; // the rule the failure brings back; -1: not a rule's field
    };
    // Builds an edit that shows one rule and sets one of its fields, so the bad value sits in that
    // rule.
    const auto inRule = [](int rule, int control, QString text) {
        return [=](CReplyPage& p) {
            p.ShowRule(rule);
            p.Get<QLineEdit>(control)->setText(text);
        };
    };
    // The cases hit one limit each. The timeout "0" is below 1, the delay "10001" is above 10000,
    // and the offset "70000" would place the counter past the longest message.
    const Case cases[] = {
        {"range", [](CReplyPage& p) { p.Get<QLineEdit>(ids::IDC_CHECK_RANGE)->setText("a:b"); }, ids::IDC_CHECK_RANGE,
         "范围应为整数：起点[:终点]，负数从末尾数起。", -1},
        {"offset not a number", [](CReplyPage& p) { p.Get<QLineEdit>(ids::IDC_SEQ_OFFSET)->setText("x"); },
         ids::IDC_SEQ_OFFSET, "请键入一个整数。", -1},
        {"offset past a message", [](CReplyPage& p) { p.Get<QLineEdit>(ids::IDC_SEQ_OFFSET)->setText("70000"); },
         ids::IDC_SEQ_OFFSET, "偏移应为整数，字段不能超出报文的最大长度。", -1},
        {"timeout", [](CReplyPage& p) { p.Get<QLineEdit>(ids::IDC_NO_REPLY_TIMEOUT)->setText("0"); },
         ids::IDC_NO_REPLY_TIMEOUT, "请填入一个在1和3600000之间的整数。", -1},
        {"pattern", inRule(1, ids::IDC_RULE_PATTERN, "01 0g"), ids::IDC_RULE_PATTERN,
         "应答规则 2：应为十六进制字节（匹配时可用 ?? 代表任意字节）或 '文本'。", 1},
        {"empty reply", inRule(1, ids::IDC_RULE_REPLY, ""), ids::IDC_RULE_REPLY, "应答规则 2：内容为空。", 1},
        {"delay", inRule(0, ids::IDC_RULE_DELAY, "10001"), ids::IDC_RULE_DELAY, "请填入一个在0和10000之间的整数。", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        page.Load(Everything());
        c.edit(page);
        // A rule other than the failing one is shown before reading: rule 1 when rule 0 fails,
        // otherwise rule 0. ShownRule afterwards then proves that the failure brought its rule
        // back.
        page.ShowRule(c.shownRule == 0 ? 1 : 0); // a rule's failure must bring its rule back
        answers.texts.clear();
        // The target starts as different settings and must still equal them after the failure, so
        // a refused Read writes nothing.
        TalkSettings read = SixteenRules();
        EXPECT_FALSE(Read(read));
        EXPECT_EQ(read, SixteenRules());
        EXPECT_EQ(failed, page.Form().Control(c.control));
        if (c.shownRule >= 0) {
            EXPECT_EQ(page.ShownRule(), c.shownRule);
        }
        ASSERT_EQ(answers.texts.size(), 1);
        // Checked with contains, so the shown message may carry more text around the expected one.
        EXPECT_TRUE(answers.texts[0].contains(QString::fromUtf8(c.message))) << answers.texts[0].toStdString();
    }
}

TEST(MessagePageLineEndingTest, EachAsciiMessageKeepsItsLineEndingAndOtherFields)
{
    CMessagePage page;
    // Messages 0 and 1 have first member 1 and ASCII text, message 2 has 0, and message 3 is hex.
    // With the comment below, only messages 0 and 1 get an enabled line-ending box.
    std::array<StoredMessage, 4> loaded{{{1, TextFormat::Ascii, "a", Fields(LineEnding::Cr)},
                                         {1, TextFormat::Ascii, "b", Fields(LineEnding::CrLf, ChecksumField{})},
                                         {0, TextFormat::Ascii, "c", Fields(LineEnding::Lf, {}, CounterField{})},
                                         {1, TextFormat::Hex, "00", Fields(LineEnding::None)}}};
    page.Load(loaded);
    // IDC_MESSAGE_EOL holds one line-ending combo id per message, indexed by message.
    const auto eol = [&](int i) { return page.Get<QComboBox>(ids::IDC_MESSAGE_EOL[i]); };
    EXPECT_EQ(eol(0)->currentText(), "CR");
    EXPECT_EQ(eol(1)->currentText(), "CR+LF");
    EXPECT_EQ(eol(2)->currentText(), "LF");
    EXPECT_EQ(eol(3)->currentText(), "无");
    // Only a sent ASCII text takes a line ending.
    EXPECT_TRUE(eol(0)->isEnabled());
    EXPECT_FALSE(eol(2)->isEnabled());
    EXPECT_FALSE(eol(3)->isEnabled());
    // Switching message 3 to ASCII enables its line-ending box at once.
    page.Get<QRadioButton>(ids::IDC_MESSAGE_ASCII[3])->setChecked(true);
    EXPECT_TRUE(eol(3)->isEnabled());
    // The combo index is taken from the LineEnding value, so the items follow the enum's order.
    eol(3)->setCurrentIndex(static_cast<int>(LineEnding::CrLf));
    std::array<StoredMessage, 4> read;
    page.Read(read);
    std::array<StoredMessage, 4> expected = loaded;
    // Only message 3 changes: it becomes ASCII with CR+LF and keeps its text "00".
    expected[3] = {1, TextFormat::Ascii, "00", Fields(LineEnding::CrLf)};
    EXPECT_EQ(read, expected);
    // A new port starts with none.
    page.Load(PortSettings{}.messages);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(eol(i)->currentText(), "无");
}

TEST(MessageFieldsPageTest, ReadsBackEachMessagesChecksumAndCounterAndRefusesABadOne)
{
    CMessageFieldsPage page;
    // The messages cover a default checksum, a four-byte little-endian counter, a checksum and
    // counter together, and a default message with neither.
    std::array<StoredMessage, 4> loaded{{{1, TextFormat::Ascii, "a", Fields(LineEnding::Cr, ChecksumField{})},
                                         {1, TextFormat::Hex, "00", Fields(LineEnding::None, {}, CounterField{3, 4, ByteOrder::Little})},
                                         {0, TextFormat::Hex, "01",
                                          Fields(LineEnding::None, ChecksumField{ChecksumAlgorithm::Xor8, 1, -2, ByteOrder::Big},
                                                 CounterField{0, 1, ByteOrder::Big})},
                                         {}}};
    page.Load(loaded);
    std::array<StoredMessage, 4> read;
    // The target's texts are "kept" and stay so. The expected result takes only checksum and
    // counter from the loaded messages, so this page reads those two fields and nothing else.
    for (auto& message : read)
        message.text = "kept";
    std::array<StoredMessage, 4> expected = read;
    for (int i = 0; i < 4; ++i) {
        expected[static_cast<std::size_t>(i)].fields.checksum = loaded[static_cast<std::size_t>(i)].fields.checksum;
        expected[static_cast<std::size_t>(i)].fields.counter = loaded[static_cast<std::size_t>(i)].fields.counter;
    }
    test::MessageBoxAnswerer answers;
    {
        FieldReader reader(&page);
        page.Read(reader, read);
        ASSERT_TRUE(reader.Ok());
    }
    EXPECT_EQ(read, expected);

    // A four-byte counter at offset 65535 runs past the message's length limit and is refused.
    page.Get<QComboBox>(ids::IDC_FIELD_COUNTER_WIDTH[3])->setCurrentIndex(3); // 4 bytes
    page.Get<QLineEdit>(ids::IDC_FIELD_COUNTER_OFFSET[3])->setText("65535");
    FieldReader reader(&page);
    page.Read(reader, read);
    EXPECT_FALSE(reader.Ok());
    EXPECT_EQ(reader.FailedControl(), page.Form().Control(ids::IDC_FIELD_COUNTER_OFFSET[3]));
    // The refused read left the target as the earlier successful read made it. Message 3 in
    // particular did not take the four-byte counter.
    EXPECT_EQ(read, expected);
    ASSERT_EQ(answers.texts.size(), 1);
    EXPECT_TRUE(answers.texts[0].contains("偏移应为整数")) << answers.texts[0].toStdString();
}

// Answers the next file dialog with `path`.
void AnswerFileDialog(const QString& path)
{
    // The path is captured by value, because the lambda runs after this function has returned.
    // Call it before the click that opens the file dialog: the queued lambda then runs inside that
    // dialog's loop.
    test::WhenOpen([path] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        // The name is typed only when a field of that object name exists. The dialog is accepted
        // either way.
        if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
            name->setText(path);
        static_cast<QDialog*>(dialog)->accept();
    });
}

class MessageFileDialogTest : public testing::Test {
protected:
    // The exported settings fill messages 0 and 2, give message 0 a checksum and counter, and take
    // the full reply settings from Everything.
    MessageFileDialogTest()
    {
        exported.portKind = PortKind::Serial1;
        exported.messages[0] = {1, TextFormat::Ascii, Gbk("PING 好"), Fields(LineEnding::CrLf, ChecksumField{},
                                                                     CounterField{0, 2, ByteOrder::Big})};
        exported.messages[2] = {0, TextFormat::Hex, "01 02", Fields(LineEnding::None)};
        exported.talk = Everything();
    }
    CIconButton* Button(int id) { return dialog.replyPage()->Get<CIconButton>(id); }
    // Runs the dialog and presses OK at once; the settings it stored.
    PortSettings RunAndAccept(PortSettings settings)
    {
        test::WhenOpen([this] { dialog.Get<CIconButton>(ids::IDOK)->click(); });
        EXPECT_TRUE(dialog.Run(settings, &line));
        return settings;
    }
    QString Path(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }

    QTemporaryDir dir;
    // The serial line settings are passed to Load and Run with each serial port.
    SerialLineSettings line = SerialLineSettings::ForLine(0);
    PortSettings exported;
    CSendSettingsDlg dialog;
    test::MessageBoxAnswerer answers;
};

TEST_F(MessageFileDialogTest, AnExportedFileImportsWholeIntoBothPages)
{
    // The dialog is only loaded, not run. The export button writes from the loaded pages without a
    // modal loop.
    dialog.Load(exported, &line);
    AnswerFileDialog(Path("device.txt"));
    Button(ids::IDC_EXPORT_MESSAGES)->click();
    QFile file(Path("device.txt"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    // The record keeps the text in the display's code page, but the file holds it in UTF-8.
    EXPECT_TRUE(text.contains("message format=ascii text=\"PING 好\"")) << text.toStdString(); // UTF-8 in the file

    PortSettings fresh;
    fresh.portKind = PortKind::Serial1;
    // Inside the dialog's loop, AnswerFileDialog queues the answer for the file dialog that the
    // import click opens next. OK then stores what the import loaded.
    test::WhenOpen([&] {
        AnswerFileDialog(Path("device.txt"));
        Button(ids::IDC_IMPORT_MESSAGES)->click();
        dialog.Get<CIconButton>(ids::IDOK)->click();
    });
    ASSERT_TRUE(dialog.Run(fresh, &line));
    // Both the messages and the reply settings come back equal, so an export and an import carry
    // every field.
    EXPECT_EQ(fresh.messages, exported.messages);
    EXPECT_EQ(fresh.talk, exported.talk);
    EXPECT_TRUE(answers.texts.isEmpty()) << answers.texts.join('|').toStdString();
}

TEST_F(MessageFileDialogTest, AMalformedFileIsRefusedWithItsLineAndChangesNothing)
{
    struct Case {
        const char* content;
        const char* message;
    };
    const Case cases[] = {
        {"message text=\"A\"\n# fine so far\nreply match=\"zz\" text=\"B\"\n", "第 3 行：应为十六进制字节"},
        {"message text=\"A\"\nmessage text=\"B\nreceive check=crc16-modbus\n", "第 2 行：引号未闭合或转义字符无效"},
        {"receive check=md5\n", "第 1 行：未知的校验算法"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        QFile file(Path("bad.txt"));
        // Truncate keeps a shorter case from leaving the tail of a longer earlier one in the file.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.content);
        file.close();
        answers.texts.clear();
        PortSettings settings = exported;
        test::WhenOpen([&] {
            AnswerFileDialog(Path("bad.txt"));
            Button(ids::IDC_IMPORT_MESSAGES)->click();
            dialog.Get<CIconButton>(ids::IDOK)->click();
        });
        // OK still succeeds after the refused import. The stored settings must equal those loaded,
        // so the import changed nothing on either page.
        ASSERT_TRUE(dialog.Run(settings, &line));
        EXPECT_EQ(settings.messages, exported.messages);
        EXPECT_EQ(settings.talk, exported.talk);
        ASSERT_EQ(answers.texts.size(), 1);
        EXPECT_TRUE(answers.texts[0].contains(QString::fromUtf8(c.message))) << answers.texts[0].toStdString();
        // Each refusal also says that the file was not imported.
        EXPECT_TRUE(answers.texts[0].contains("文件未导入"));
    }
}

TEST(ReplyTabTest, OnlyPortsThatReceiveHaveIt)
{
    CSendSettingsDlg send;
    SerialLineSettings line = SerialLineSettings::ForLine(0);
    PortSettings settings;
    settings.portKind = PortKind::UdpSend;
    // A UdpSend port is loaded without serial line settings and hides the fourth tab. A Serial1
    // port shows it.
    send.Load(settings, nullptr);
    EXPECT_FALSE(send.TabControl()->isTabVisible(3));
    settings.portKind = PortKind::Serial1;
    send.Load(settings, &line);
    EXPECT_TRUE(send.TabControl()->isTabVisible(3));
    EXPECT_EQ(send.TabControl()->tabText(3), "应答");
}

} // namespace
} // namespace tembrel

// Qt's own texts that a user meets (standard buttons, the file dialogs, the edit menus, a
// port window's system menu) speak the program's language once Qt's translations are loaded.
#include "ui/controls/message_box.h"
#include "ui/port/port_test_support.h"
#include "ui/port/save_file_dialog.h"
#include "ui/shell/tembrel_app.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QTreeView>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <vector>

using namespace tembrel;
using namespace tembrel::test;

namespace {

// Returns true as soon as one character lies in the CJK Unified Ideographs block U+4E00..U+9FFF,
// so "确定" passes while "OK" and an empty string do not.
bool HasChinese(const QString& text)
{
    for (QChar ch : text)
        if (ch.unicode() >= 0x4E00 && ch.unicode() <= 0x9FFF)
            return true;
    return false;
}

// LoadQtTranslations runs once for the whole suite, and its result is kept in the static flag.
class QtTranslationsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { loaded = LoadQtTranslations(); }
    // Each test stops here when loading failed, so no test body runs against untranslated English
    // texts.
    void SetUp() override { ASSERT_TRUE(loaded) << "qtbase_zh_CN not found (package qt6-translations-l10n)"; }
    static inline bool loaded = false;
};

TEST_F(QtTranslationsTest, TheProgramsMessageBoxAnswersWithQueDing)
{
    QString buttonText;
    QTimer answer;
    // ShowMessage blocks in a modal loop, so the box is answered from a timer; the timer repeats
    // every 5 ms until a message box is the active modal widget, then records and clicks its Ok
    // button, which lets ShowMessage return.
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            buttonText = box->button(QMessageBox::Ok)->text();
            box->button(QMessageBox::Ok)->click();
        }
    });
    answer.start(5);
    ShowMessage(nullptr, QStringLiteral("建立空文档失败。"));
    // Accelerator markers are stripped before the comparison, so a mnemonic in the translation
    // does not fail the test.
    EXPECT_EQ(buttonText.remove(QLatin1Char('&')), QStringLiteral("确定"));
}

struct SeenText {
    std::string where;
    QString text;
};

TEST_F(QtTranslationsTest, TheFileDialogsTheEditMenusAndTheSystemMenuSpeakChinese)
{
    std::vector<SeenText> seen;
    for (QFileDialog::AcceptMode mode : {QFileDialog::AcceptOpen, QFileDialog::AcceptSave}) {
        QFileDialog dialog;  // built as the program builds its file dialogs: Qt's own widgets
        // Without the native dialog, findChild can reach Qt's own button box and labels, whose
        // texts come from the loaded translations.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(mode);
        // The prefix only labels failure output, e.g. "save dialog button".
        const std::string name = mode == QFileDialog::AcceptOpen ? "open dialog " : "save dialog ";
        seen.push_back({name + "title", dialog.windowTitle()});
        auto* buttons = dialog.findChild<QDialogButtonBox*>();
        ASSERT_NE(buttons, nullptr);
        for (QAbstractButton* button : buttons->buttons())
            seen.push_back({name + "button", button->text()});
        for (QFileDialog::DialogLabel label : {QFileDialog::LookIn, QFileDialog::FileName, QFileDialog::FileType})
            seen.push_back({name + "label", dialog.labelText(label)});
    }
    QPlainTextEdit edit;
    // createStandardContextMenu hands back a new menu that the caller owns, so unique_ptr deletes
    // it.
    std::unique_ptr<QMenu> editMenu(edit.createStandardContextMenu());
    for (QAction* action : editMenu->actions())
        if (!action->isSeparator())
            seen.push_back({"edit menu", action->text()});
    QMdiArea area;
    // The area takes the new widget as its subwindow's content, so it is not leaked.
    QMdiSubWindow* sub = area.addSubWindow(new QWidget);
    for (QAction* action : sub->systemMenu()->actions())
        if (!action->isSeparator())
            seen.push_back({"system menu", action->text()});

    // Guards against a vacuous pass: with too few texts collected, the loop below would prove
    // little.
    ASSERT_GT(seen.size(), 10u);
    for (const SeenText& item : seen)
        EXPECT_TRUE(HasChinese(item.text)) << item.where << ": " << item.text.toStdString();
}

// Only ASCII letters count, so digits, punctuation and Chinese text give false.
bool HasLatinLetter(const QString& text)
{
    for (QChar ch : text)
        if ((ch >= QLatin1Char('a') && ch <= QLatin1Char('z')) || (ch >= QLatin1Char('A') && ch <= QLatin1Char('Z')))
            return true;
    return false;
}

// The program's file dialog lists a folder's type, a file's type and size and every date in
// Chinese, whatever locale the program was started in (the C locale here).
TEST_F(QtTranslationsTest, TheFileDialogsListShowsNoEnglish)
{
    QTemporaryDir dir;
    // One folder and one file with 4 bytes give the list exactly two rows.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("sub")));
    QFile file(dir.filePath(QStringLiteral("a.txt")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("text");
    file.close();

    struct Cell {
        QString name;
        int column;
        QString text;
    };
    std::vector<Cell> cells;
    DialogScript script;
    script.Then([&](QWidget* widget) {
        auto* view = widget->findChild<QTreeView*>();
        const QAbstractItemModel* list = view != nullptr ? view->model() : nullptr;
        if (list != nullptr) {
            const QModelIndex root = view->rootIndex();
            // The file system model fills in the background, so events are processed until both
            // rows exist and the first row's date column holds data.
            ProcessUntil([&] { return list->rowCount(root) == 2 && list->index(0, 3, root).data().isValid(); });
            // Columns 1 to 3 of a file system model are size, type and date; column 0 gives the
            // name used to tell rows apart.
            for (int row = 0; row < list->rowCount(root); ++row)
                for (int column = 1; column <= 3; ++column)
                    cells.push_back({list->index(row, 0, root).data().toString(), column,
                                     list->index(row, column, root).data().toString()});
        }
        // Rejecting closes the dialog, so AskSaveFileName returns without a name.
        static_cast<QDialog*>(widget)->reject();
    });
    const SaveFileKind kinds[] = {{QStringLiteral("data 文件 (*.txt)"), QStringLiteral("txt")}};
    EXPECT_FALSE(AskSaveFileName(nullptr, kinds, dir.filePath(QStringLiteral("new.txt"))));
    ASSERT_TRUE(script.Done());

    // Two rows times three columns make six cells.
    ASSERT_EQ(cells.size(), 6u);
    for (const Cell& cell : cells) {
        SCOPED_TRACE(cell.name.toStdString() + " column " + std::to_string(cell.column));
        if (cell.name == QLatin1String("sub") && cell.column == 1)
            continue; // a folder has no size
        // A cell passes with Chinese text or with no Latin letter at all, so a date of bare digits
        // and separators is accepted.
        EXPECT_TRUE(HasChinese(cell.text) || !HasLatinLetter(cell.text)) << cell.text.toStdString();
    }
}

} // namespace

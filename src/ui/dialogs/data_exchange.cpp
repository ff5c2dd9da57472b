/*
 * Moves values between Qt controls and plain ints and strings, and parses integer fields the way
 * the framework's data exchange does. Write functions fill controls and never fail; Read functions
 * take values back. FieldReader chains integer reads and checks. The first failure records its
 * control and shows a message at once, and every later call then does nothing. A dialog can
 * therefore read all fields in one pass, then pass FailedControl() to FocusFailedField.
 */
#include "ui/dialogs/data_exchange.h"

#include "res/resource_access.h"
#include "res/string_table.h"
#include "ui/controls/gbk_text.h"
#include "ui/controls/message_box.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QLineEdit>

#include <algorithm>
#include <cstdint>
#include <limits>

namespace tembrel {
namespace {

constexpr std::size_t kReadLimit = 31; // the framework reads a field into a 32-byte buffer

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

} // namespace

std::optional<int> ParseDialogInteger(std::string_view text)
{
    // Truncating first means nothing past byte 31 is seen: "7" followed by 30 blanks and then "x"
    // parses as 7.
    text = text.substr(0, std::min(text.size(), kReadLimit));
    std::size_t pos = 0;
    while (pos < text.size() && IsBlank(text[pos]))
        ++pos;
    const std::size_t start = pos;
    // The first non-blank character is kept for the zero rule below, and start is kept so a sign
    // with no digits can be rewound.
    const char first = start < text.size() ? text[start] : '\0';

    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        negative = text[pos] == '-';
        ++pos;
    }
    // The magnitude saturates at INT_MAX + 1, so the running sum never overflows 64 bits and
    // "-2147483648" still reaches INT_MIN.
    constexpr std::int64_t kCap = std::int64_t{std::numeric_limits<int>::max()} + 1;
    std::int64_t magnitude = 0;
    const std::size_t digits = pos;
    while (pos < text.size() && IsDigit(text[pos])) {
        magnitude = std::min(magnitude * 10 + (text[pos] - '0'), kCap);
        ++pos;
    }
    if (pos == digits) // no number at all: nothing was read
        pos = start;
    // Anything but blanks after the digits rejects the field. After the rewind, a lone "-" or "+"
    // counts as such text and also fails.
    for (std::size_t rest = pos; rest < text.size(); ++rest)
        if (!IsBlank(text[rest]))
            return std::nullopt;

    const std::int64_t value = negative ? -magnitude : magnitude;
    // Clamping finishes the saturation: "3000000000" caps at 2147483648 and clamps to INT_MAX, and
    // "-99999999999" becomes INT_MIN.
    const int result = static_cast<int>(std::clamp<std::int64_t>(
        value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    // A 0 result from empty or blank text, from "+0" or "-0", or from text with no digits is
    // refused; "0" and "00" pass because they start with '0'.
    if (result == 0 && first != '0')
        return std::nullopt;
    return result;
}

void WriteInt(QLineEdit* edit, int value) { edit->setText(QString::number(value)); }

void WriteCheck(QAbstractButton* box, int value) { box->setChecked(value != 0); }

void WriteRadio(QButtonGroup* group, int index)
{
    // button() looks a button up by its id in the group, so `index` must be the id the button was
    // added with.
    if (QAbstractButton* button = group->button(index)) {
        button->setChecked(true);
        return;
    }
    const bool exclusive = group->exclusive();
    group->setExclusive(false); // an exclusive group refuses to clear its last checked button
    for (QAbstractButton* button : group->buttons())
        button->setChecked(false);
    group->setExclusive(exclusive);
}

void WriteComboIndex(QComboBox* combo, int index)
{
    // An index outside the list clears the selection rather than keeping the previous item.
    combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : -1);
}

void WriteComboText(QComboBox* combo, const QString& text)
{
    // An exact match is tried first, so a prefix match on a fixed list is only a fallback.
    int index = combo->findText(text, Qt::MatchExactly);
    if (index < 0 && !combo->isEditable())
        index = combo->findText(text, Qt::MatchStartsWith);
    combo->setCurrentIndex(index);
    // The edit text is set after setCurrentIndex(-1), because changing the index would otherwise
    // replace the text shown in the edit part.
    if (index < 0 && combo->isEditable())
        combo->setEditText(text);
}

int ReadCheck(const QAbstractButton* box) { return box->isChecked() ? 1 : 0; }

int ReadRadio(const QButtonGroup* group) { return group->checkedId(); }

int ReadComboIndex(const QComboBox* combo) { return combo->currentIndex(); }

QString ReadComboText(const QComboBox* combo) { return combo->currentText(); }

FieldReader::FieldReader(QWidget* messageParent)
    : messageParent_(messageParent)
{
}

FieldReader& FieldReader::Int(QLineEdit* edit, int& value)
{
    // After a failure nothing is parsed and `value` is left untouched, so only the first message
    // box appears.
    if (!Ok())
        return *this;
    // The text is converted to GBK bytes before parsing, so the 31-byte limit counts bytes as the
    // framework's buffer did, with a Chinese character taking two.
    const std::optional<int> parsed = ParseDialogInteger(ToGbk(edit->text()).toStdString());
    if (!parsed)
        Fail(edit, ResourceString(ids::AFX_IDP_PARSE_INT));
    else
        value = *parsed;
    return *this;
}

FieldReader& FieldReader::MinMax(QLineEdit* edit, int value, int min, int max)
{
    // This checks the value already read rather than the edit's text. Chained after a failed Int
    // it does nothing. For example, 300 against 0..255 shows the range message with "0" and "255".
    if (Ok() && (value < min || value > max))
        Fail(edit, ResourceString(ids::AFX_IDP_PARSE_INT_RANGE)
                       .arg(QString::number(min), QString::number(max)));
    return *this;
}

FieldReader& FieldReader::Require(QWidget* control, bool holds, const QString& message)
{
    if (Ok() && !holds)
        Fail(control, message);
    return *this;
}

void FieldReader::Fail(QWidget* control, const QString& message)
{
    // Setting failed_ makes Ok() false for every later call on this reader.
    failed_ = control;
    ShowMessage(messageParent_, message);
}

void FocusFailedField(QWidget* control)
{
    control->setFocus(Qt::OtherFocusReason);
    // Only line edits get their text selected; other controls only receive the focus.
    if (auto* edit = qobject_cast<QLineEdit*>(control))
        edit->selectAll();
}

} // namespace tembrel

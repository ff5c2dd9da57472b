#pragma once
// Data exchange between dialog controls and values, with the framework's rules: integer fields
// read leniently but strictly checked, range checks, check boxes, radio groups, combo boxes.

#include <QString>

#include <optional>
#include <string_view>

class QAbstractButton;
class QButtonGroup;
class QComboBox;
class QLineEdit;
class QWidget;

namespace tembrel {

// The integer an integer field's text holds, or nothing. Only the first 31 bytes count;
// blanks and tabs may stand around an optionally signed decimal number; values beyond 32 bits
// saturate. A 0 is taken only when the number starts with the digit 0 ("-0" is refused).
std::optional<int> ParseDialogInteger(std::string_view text);

// Writing into controls (cannot fail).
void WriteInt(QLineEdit* edit, int value);
void WriteCheck(QAbstractButton* box, int value);
// Selects button `index` of the group; any other value selects none.
void WriteRadio(QButtonGroup* group, int index);
void WriteComboIndex(QComboBox* combo, int index);
// Selects the item equal to `text`; otherwise an editable box shows the text in its edit part
// and a drop-down list selects the first item that begins with it.
void WriteComboText(QComboBox* combo, const QString& text);

int ReadCheck(const QAbstractButton* box);
int ReadRadio(const QButtonGroup* group); // -1 when no button is selected
int ReadComboIndex(const QComboBox* combo);
QString ReadComboText(const QComboBox* combo);

// Reads fields in order until one fails. The failure's message box is shown at once (parented
// to `messageParent`); later reads do nothing, and the caller puts the focus on FailedControl().
class FieldReader {
public:
    explicit FieldReader(QWidget* messageParent);

    // Integer field; on failure "请键入一个整数。".
    FieldReader& Int(QLineEdit* edit, int& value);
    // Range check of the field just read; on failure the range message with the bounds.
    FieldReader& MinMax(QLineEdit* edit, int value, int min, int max);

    // A check the caller made of `control`'s value; on failure `message`.
    FieldReader& Require(QWidget* control, bool holds, const QString& message);

    bool Ok() const { return failed_ == nullptr; }
    QWidget* FailedControl() const { return failed_; }

private:
    void Fail(QWidget* control, const QString& message);

    QWidget* messageParent_;
    QWidget* failed_ = nullptr;
};

// Puts the focus on a field that failed its check and selects its text.
void FocusFailedField(QWidget* control);

} // namespace tembrel

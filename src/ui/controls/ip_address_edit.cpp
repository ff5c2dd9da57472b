/*
 * Implements the four-field IPv4 edit. The constructor builds the fields and sends their key,
 * focus-out and context-menu events through eventFilter, which passes keys to OnFieldKey for moves
 * between fields and for paste. OnFieldEdited caps a field at 255 and jumps to the next field
 * after a third digit. It records that field in autoMovedInto_ so the next '.' there is swallowed,
 * and the next key or a focus loss clears the record. Paste by keyboard or context menu goes
 * through PasteInto, which fills all fields from a dotted address or inserts one octet into the
 * current field.
 */
#include "ui/controls/ip_address_edit.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

namespace tembrel {
namespace {

constexpr int kFieldCount = 4;
constexpr int kMaxOctet = 255;
constexpr int kOctetDigits = 3;

// A '.' or space counts only with no modifier beyond the keypad one, so keypad '.' works but Ctrl
// or Shift combinations do not.
bool IsSeparatorKey(const QKeyEvent& key)
{
    const QString text = key.text();
    return (text == QLatin1String(".") || text == QLatin1String(" ")) &&
           (key.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

} // namespace

std::optional<std::uint32_t> ParseDottedAddress(const QString& text)
{
    static const QRegularExpression dotted(
        QStringLiteral("^\\s*(\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,3})\\s*$"));
    const QRegularExpressionMatch match = dotted.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    std::uint32_t address = 0;
    for (int i = 1; i <= kFieldCount; ++i) {
        const int octet = match.captured(i).toInt();
        if (octet > kMaxOctet)
            return std::nullopt;
        address = (address << 8) | static_cast<std::uint32_t>(octet);
    }
    return address;
}

IpAddressEdit::IpAddressEdit(QWidget* parent)
    : QFrame(parent)
{
    // Looks like one edit: a sunken frame holding borderless fields and the dots.
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
    setFocusPolicy(Qt::StrongFocus);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 1, 2, 1);
    layout->setSpacing(0);
    // One validator serves all four fields and is owned by the control. It allows up to three
    // digits, so "999" gets through and OnFieldEdited caps it.
    auto* validator = new QRegularExpressionValidator(QRegularExpression("[0-9]{0,3}"), this);
    for (int i = 0; i < kFieldCount; ++i) {
        if (i > 0) {
            auto* dot = new QLabel(".", this);
            dot->setAlignment(Qt::AlignCenter);
            layout->addWidget(dot);
        }
        auto* field = new QLineEdit(this);
        field->setFrame(false);
        field->setAlignment(Qt::AlignCenter);
        field->setMaxLength(kOctetDigits);
        field->setValidator(validator);
        // Every key, focus and context-menu event of each field reaches this control's eventFilter
        // before the field sees it.
        field->installEventFilter(this);
        // i is captured by value, so each field reports its own index.
        connect(field, &QLineEdit::textEdited, this, [this, i] { OnFieldEdited(i); });
        layout->addWidget(field, 1);
        fields_[static_cast<std::size_t>(i)] = field;
    }
    // Focus given to the control goes to the first field.
    setFocusProxy(fields_[0]);
}

void IpAddressEdit::SetAddress(std::uint32_t address)
{
    for (int i = 0; i < kFieldCount; ++i) {
        // Field 0 takes the top byte: 0xC0A80101 shows as 192, 168, 1, 1.
        const unsigned octet = (address >> (8 * (kFieldCount - 1 - i))) & 0xFFu;
        Field(i)->setText(QString::number(octet));
    }
}

std::uint32_t IpAddressEdit::Address() const
{
    std::uint32_t address = 0;
    for (QLineEdit* field : fields_)
        address = (address << 8) | static_cast<std::uint32_t>(field->text().toUInt()); // "" -> 0
    return address;
}

bool IpAddressEdit::IsBlank() const
{
    for (QLineEdit* field : fields_)
        if (!field->text().isEmpty())
            return false;
    return true;
}

void IpAddressEdit::ClearAddress()
{
    for (QLineEdit* field : fields_)
        field->clear();
}

int IpAddressEdit::IndexOf(const QObject* watched) const
{
    for (int i = 0; i < kFieldCount; ++i)
        if (Field(i) == watched)
            return i;
    return -1;
}

void IpAddressEdit::OnFieldEdited(int index)
{
    QLineEdit* field = Field(index);
    // A value over 255 is replaced outright, so typing "300" leaves "255".
    if (field->text().toInt() > kMaxOctet)
        field->setText(QString::number(kMaxOctet));
    // A full field passes the typing on to the next one.
    if (field->text().size() == kOctetDigits && field->cursorPosition() == kOctetDigits &&
        index < kFieldCount - 1) {
        FocusField(index + 1, true);
        // Set after FocusField, because moving focus sends FocusOut to this field and that clears
        // the record.
        autoMovedInto_ = index + 1;
    }
}

void IpAddressEdit::FocusField(int index, bool selectAll)
{
    QLineEdit* field = Field(index);
    field->setFocus(Qt::OtherFocusReason);
    // Selecting all lets the next digit replace the whole field; otherwise the cursor goes to the
    // end.
    if (selectAll)
        field->selectAll();
    else
        field->setCursorPosition(static_cast<int>(field->text().size()));
}

void IpAddressEdit::PasteInto(int index)
{
    const QString text = QGuiApplication::clipboard()->text();
    // A whole dotted address replaces all four fields from whichever field it is pasted into, and
    // the cursor ends in the last field.
    if (const auto address = ParseDottedAddress(text)) {
        SetAddress(*address);
        FocusField(kFieldCount - 1, false);
        return;
    }
    // One octet's digits go into this field. Anything else is refused whole: cut to the
    // field's length, "300.1.1.1" would otherwise become a plausible 255.
    static const QRegularExpression octet(QStringLiteral("^\\s*(\\d{1,3})\\s*$"));
    const QRegularExpressionMatch match = octet.match(text);
    if (match.hasMatch())
        Field(index)->insert(match.captured(1));
    else
        QApplication::beep();
}

void IpAddressEdit::ShowContextMenu(int index, const QContextMenuEvent& event)
{
    QLineEdit* field = Field(index);
    // The field's own standard menu is reused. It is deleted on close because popup returns at
    // once, unlike exec.
    QMenu* menu = field->createStandardContextMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // Send the menu's paste through the control, so a whole address fills every field.
    for (QAction* action : menu->actions()) {
        // Both the string-based and the pointer-based connection are tried. Only an action whose
        // disconnect succeeds, meaning it was wired to the field's paste, is rerouted.
        if (QObject::disconnect(action, SIGNAL(triggered()), field, SLOT(paste())) ||
            QObject::disconnect(action, &QAction::triggered, field, &QLineEdit::paste))
            connect(action, &QAction::triggered, this, [this, index] { PasteInto(index); });
    }
    menu->popup(event.globalPos());
}

bool IpAddressEdit::OnFieldKey(int index, const QKeyEvent& key)
{
    // The record is read and cleared on every key, so it affects only the first key after the
    // automatic move.
    const bool justMovedHere = autoMovedInto_ == index;
    autoMovedInto_ = -1;
    QLineEdit* field = Field(index);
    if (key.matches(QKeySequence::Paste)) {
        PasteInto(index);
        return true;
    }
    if (IsSeparatorKey(key)) {
        // A separator never reaches the field. It moves on only from a non-empty field that is not
        // the last, and not as the first key after an automatic move into this field.
        if (!justMovedHere && !field->text().isEmpty() && index < kFieldCount - 1)
            FocusField(index + 1, true);
        return true;
    }
    // atStart requires no selection, so Backspace over selected text deletes it instead of moving
    // back.
    const bool atStart = field->cursorPosition() == 0 && !field->hasSelectedText();
    if ((key.key() == Qt::Key_Backspace || key.key() == Qt::Key_Left) && index > 0 && atStart) {
        FocusField(index - 1, false);
        return true;
    }
    if (key.key() == Qt::Key_Right && index < kFieldCount - 1 &&
        field->cursorPosition() == field->text().size()) {
        FocusField(index + 1, false);
        // FocusField leaves the cursor at the end, so for Right it is then moved to the start of
        // the next field.
        Field(index + 1)->setCursorPosition(0);
        return true;
    }
    // Keys not handled here go on to the field itself.
    return false;
}

bool IpAddressEdit::eventFilter(QObject* watched, QEvent* event)
{
    const int index = IndexOf(watched);
    // Events of any object other than the four fields go straight to the base filter.
    if (index < 0)
        return QFrame::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::KeyPress:
        if (OnFieldKey(index, *static_cast<QKeyEvent*>(event)))
            return true;
        break;
    case QEvent::FocusOut:
        // Clicking elsewhere ends the moment in which a '.' is swallowed.
        autoMovedInto_ = -1;
        break;
    case QEvent::ContextMenu:
        ShowContextMenu(index, *static_cast<QContextMenuEvent*>(event));
        // Consumed, so the field does not also show its own menu.
        return true;
    default: break;
    }
    return QFrame::eventFilter(watched, event);
}

} // namespace tembrel

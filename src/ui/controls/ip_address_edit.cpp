#include "ui/controls/ip_address_edit.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>

namespace tembrel {
namespace {

constexpr int kMaxOctet = 255;
constexpr int kOctetDigits = 3;

} // namespace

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
    auto* validator = new QRegularExpressionValidator(QRegularExpression("[0-9]{0,3}"), this);
    for (int i = 0; i < 4; ++i) {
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
        field->installEventFilter(this);
        connect(field, &QLineEdit::textEdited, this, [this, i] { OnFieldEdited(i); });
        layout->addWidget(field, 1);
        fields_[static_cast<std::size_t>(i)] = field;
    }
    setFocusProxy(fields_[0]);
}

void IpAddressEdit::SetAddress(std::uint32_t address)
{
    for (int i = 0; i < 4; ++i) {
        const unsigned octet = (address >> (8 * (3 - i))) & 0xFFu;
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

void IpAddressEdit::OnFieldEdited(int index)
{
    QLineEdit* field = Field(index);
    if (field->text().toInt() > kMaxOctet)
        field->setText(QString::number(kMaxOctet));
    // A full field passes the typing on to the next one.
    if (field->text().size() == kOctetDigits && field->cursorPosition() == kOctetDigits && index < 3)
        FocusField(index + 1, true);
}

void IpAddressEdit::FocusField(int index, bool selectAll)
{
    QLineEdit* field = Field(index);
    field->setFocus(Qt::OtherFocusReason);
    if (selectAll)
        field->selectAll();
}

bool IpAddressEdit::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QFrame::eventFilter(watched, event);
    int index = 0;
    while (index < 4 && Field(index) != watched)
        ++index;
    if (index == 4)
        return QFrame::eventFilter(watched, event);
    QLineEdit* field = Field(index);
    const auto* key = static_cast<QKeyEvent*>(event);
    const QString text = key->text();
    if ((text == "." || text == " ") && key->modifiers() == Qt::NoModifier) {
        if (!field->text().isEmpty() && index < 3)
            FocusField(index + 1, true);
        return true;
    }
    if ((key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Left) && index > 0 &&
        field->cursorPosition() == 0 && !field->hasSelectedText()) {
        QLineEdit* previous = Field(index - 1);
        FocusField(index - 1, false);
        previous->setCursorPosition(static_cast<int>(previous->text().size()));
        return true;
    }
    if (key->key() == Qt::Key_Right && index < 3 && field->cursorPosition() == field->text().size()) {
        FocusField(index + 1, false);
        Field(index + 1)->setCursorPosition(0);
        return true;
    }
    return QFrame::eventFilter(watched, event);
}

} // namespace tembrel

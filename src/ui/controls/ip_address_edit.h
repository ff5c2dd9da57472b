#pragma once
// IPv4 address control: four octet fields separated by dots. Addresses are 32-bit values in
// host order, first octet in the most significant byte; an empty field reads as 0.
//
// Typing: a digit goes into the field; the third digit or a '.' moves to the next field,
// except that a '.' typed right after such an automatic move is taken as the separator the
// user meant and does not move again. Backspace at the start of a field goes back to the end
// of the one before. A field over 255 becomes 255. Pasting a dotted address into any field
// fills all four.

#include <QFrame>

#include <array>
#include <cstdint>
#include <optional>

class QContextMenuEvent;
class QKeyEvent;
class QLineEdit;

namespace tembrel {

// `text` as a whole dotted address ("192.168.1.1", blanks around it allowed), or nothing.
std::optional<std::uint32_t> ParseDottedAddress(const QString& text);

class IpAddressEdit : public QFrame {
    Q_OBJECT
public:
    explicit IpAddressEdit(QWidget* parent = nullptr);

    // Shows `address` in the four fields.
    void SetAddress(std::uint32_t address);
    // The address shown; empty fields count as 0.
    std::uint32_t Address() const;
    // True when every field is empty.
    bool IsBlank() const;
    void ClearAddress();

    QLineEdit* Field(int index) const { return fields_[static_cast<std::size_t>(index)]; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int IndexOf(const QObject* watched) const;
    bool OnFieldKey(int index, const QKeyEvent& key);
    void OnFieldEdited(int index);
    void ShowContextMenu(int index, const QContextMenuEvent& event);
    void PasteInto(int index);
    void FocusField(int index, bool selectAll);

    std::array<QLineEdit*, 4> fields_{};
    // The field the control moved to by itself after a full field, until the next key there.
    int autoMovedInto_ = -1;
};

} // namespace tembrel

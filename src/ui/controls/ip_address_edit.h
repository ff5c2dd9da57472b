#pragma once
// IPv4 address control: four octet fields separated by dots. Addresses are 32-bit values in
// host order, first octet in the most significant byte; an empty field reads as 0.

#include <QFrame>

#include <array>
#include <cstdint>

class QLineEdit;

namespace tembrel {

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
    void OnFieldEdited(int index);
    void FocusField(int index, bool selectAll);

    std::array<QLineEdit*, 4> fields_{};
};

} // namespace tembrel

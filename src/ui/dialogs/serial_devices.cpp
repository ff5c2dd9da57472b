/*
 * Fills a serial device combo box with device labels, whose item data and tooltip are the device
 * paths, while the editable field holds a path. CSerialDeviceFollower, owned by the box, turns a
 * chosen label into its path and keeps the box's tooltip on the chosen path. Between Start and
 * Stop it also refills the list whenever the device watch reports a change.
 */
#include "ui/dialogs/serial_devices.h"

#include "res/resource_access.h"
#include "res/string_table.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QSocketNotifier>

namespace tembrel {
namespace {

// The role that addItem stores its second argument under, so each item's data is the device path.
constexpr int PathRole = Qt::UserRole;
constexpr int ListMargin = 24; // room for the list's scroll bar

QString Label(const SerialDevice& device)
{
    QString label = QString::fromStdString(SerialDeviceLabel(device));
    if (!device.permitted)
        label += QStringLiteral("  ") + ResourceString(ids::IDS_SERIAL_NO_PERMISSION);
    return label;
}

} // namespace

void FillSerialDevices(QComboBox* box, const DeviceTree& tree)
{
    // The field's path is taken before clear() and put back afterwards with no item chosen, so a
    // refill never changes what the user chose or typed.
    const QString path = ChosenSerialDevice(box);
    box->clear();
    for (const SerialDevice& device : ListSerialDevices(tree)) {
        const QString devicePath = QString::fromStdString(device.path);
        box->addItem(Label(device), devicePath);
        box->setItemData(box->count() - 1, devicePath, Qt::ToolTipRole);
    }
    // The list opens as wide as its longest entry.
    box->view()->setMinimumWidth(box->view()->sizeHintForColumn(0) + ListMargin);
    box->setCurrentIndex(-1);
    box->setEditText(path);
}

QString ChosenSerialDevice(const QComboBox* box)
{
    const QString text = box->currentText().trimmed();
    // Matches labels exactly: a shown label gives its device's path, and any other text counts as
    // a typed path.
    const int listed = box->findText(text, Qt::MatchExactly);
    return listed >= 0 ? box->itemData(listed, PathRole).toString() : text;
}

CSerialDeviceFollower::CSerialDeviceFollower(QComboBox* box) : QObject(box), box_(box)
{
    connect(box_, &QComboBox::activated, this, [this](int index) {
        box_->setEditText(box_->itemData(index, PathRole).toString());
    });
    // The field may be too narrow for a by-id path: its tooltip has all of it.
    connect(box_, &QComboBox::editTextChanged, box_, [this] { box_->setToolTip(ChosenSerialDevice(box_)); });
}

CSerialDeviceFollower::~CSerialDeviceFollower() = default;

void CSerialDeviceFollower::Start()
{
    // Stop first, so a second Start replaces the watch instead of adding another.
    Stop();
    watch_ = std::make_unique<DeviceWatch>(tree_);
    // Without a descriptor no notifier is made: the list is filled once below and not followed.
    if (watch_->Fd() >= 0) {
        notifier_ = std::make_unique<QSocketNotifier>(watch_->Fd(), QSocketNotifier::Read);
        connect(notifier_.get(), &QSocketNotifier::activated, this, [this] {
            if (watch_->TakeChanges())
                Refresh();
        });
    }
    Refresh();
}

void CSerialDeviceFollower::Stop()
{
    // The notifier goes before the watch whose descriptor it listens on.
    notifier_.reset();
    watch_.reset();
}

void CSerialDeviceFollower::Refresh() { FillSerialDevices(box_, tree_); }

} // namespace tembrel

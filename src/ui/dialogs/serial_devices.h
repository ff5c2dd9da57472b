#pragma once
// The serial page's device box: the devices there are (see ListSerialDevices), each shown by
// its label, with its path as the item's data and tooltip, kept current while the page shows.

#include "transport/device_watch.h"
#include "transport/serial_device_list.h"

#include <QObject>

#include <memory>

class QComboBox;
class QSocketNotifier;

namespace tembrel {

// Lists the devices of `tree` in `box`, keeping the text in its field: each item is the
// device's label, marked when this user may not open the device.
void FillSerialDevices(QComboBox* box, const DeviceTree& tree);

// The path of what the box holds: the path of a listed device whose label it shows, else the
// text as typed, trimmed.
QString ChosenSerialDevice(const QComboBox* box);

// Refills a device box whenever a device comes or goes, from Start() to Stop().
class CSerialDeviceFollower : public QObject {
    Q_OBJECT
public:
    // A choice from the list puts the device's path in the field.
    explicit CSerialDeviceFollower(QComboBox* box);
    ~CSerialDeviceFollower() override;

    void SetTree(const DeviceTree& tree) { tree_ = tree; }
    const DeviceTree& Tree() const { return tree_; }
    void Start(); // lists the devices now and follows them
    void Stop();

private:
    void Refresh();

    QComboBox* box_;
    DeviceTree tree_;
    std::unique_ptr<DeviceWatch> watch_;
    std::unique_ptr<QSocketNotifier> notifier_;
};

} // namespace tembrel

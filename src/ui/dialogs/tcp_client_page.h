#pragma once
// First page of a TCP client port's settings: the server's port and address, the port it
// connects from (0: one the system chooses), send mode and interval.

#include "ui/dialogs/port_page.h"

namespace tembrel {

class CTcpClientPage : public CPortPage {
    Q_OBJECT
public:
    explicit CTcpClientPage(QWidget* parent = nullptr);

    void Load(const PortSettings& settings) override;
    void Read(FieldReader& reader, PortSettings& settings) const override;
};

} // namespace tembrel

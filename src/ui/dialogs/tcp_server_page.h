#pragma once
// First page of a TCP server port's settings: the port it listens on, the local address
// (0.0.0.0: every address of this machine), how many clients it serves at once, send mode and
// interval.

#include "ui/dialogs/port_page.h"

namespace tembrel {

class CTcpServerPage : public CPortPage {
    Q_OBJECT
public:
    explicit CTcpServerPage(QWidget* parent = nullptr);

    void Load(const PortSettings& settings) override;
    void Read(FieldReader& reader, PortSettings& settings) const override;
};

} // namespace tembrel

#pragma once
// The first page of a sending network port's settings: where it sends (a kind of its own on
// each page) and how, cyclically at an interval or one message per command. The send mode
// group is the same on every such page, and handled here once.

#include "engine/port_settings.h"
#include "ui/dialogs/data_exchange.h"
#include "ui/dialogs/tabbed_dialog.h"

namespace tembrel {

class CPortPage : public CDialogPage {
    Q_OBJECT
public:
    explicit CPortPage(int templateId, QWidget* parent = nullptr);

    // The page's fields from `settings`. Pages add their own and call this for the mode.
    virtual void Load(const PortSettings& settings);
    // The page's fields into `settings`; stops at a failed field.
    virtual void Read(FieldReader& reader, PortSettings& settings) const;
};

} // namespace tembrel

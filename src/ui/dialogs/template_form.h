#pragma once
// Widgets built from one dialog template of the resource script, placed in dialog units of the
// template's font, inside a host widget. Controls are found by their id, which is also their
// objectName. The host owns the widgets; the form only indexes them.

#include "res/dialog_templates.h"
#include "ui/dialogs/dialog_units.h"

#include <QString>

#include <map>

class QButtonGroup;
class QWidget;

namespace tembrel {

class TemplateForm {
public:
    // Builds the controls of template `templateId` into `host`, sets the host's font and gives
    // it the template's size.
    TemplateForm(int templateId, QWidget* host);

    const DialogTemplate& Template() const { return *template_; }
    const DialogBaseUnits& Units() const { return units_; }

    // The control with `id`, or nullptr; T checks the kind.
    QWidget* Control(int id) const;
    template <class T> T* Get(int id) const { return qobject_cast<T*>(Control(id)); }

    // The radio group that button `firstId` starts; button ids in the group are 0, 1, ...
    QButtonGroup* RadioGroup(int firstId) const;

private:
    QWidget* Build(const ControlTemplate& control, QWidget* host);

    const DialogTemplate* template_;
    DialogBaseUnits units_;
    std::map<int, QWidget*> controls_;
    std::map<int, QButtonGroup*> radioGroups_;
};

// The text of a template (UTF-8) as a QString.
QString TemplateText(std::string_view text);

} // namespace tembrel

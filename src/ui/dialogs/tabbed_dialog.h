#pragma once
// The frame of the settings dialogs and the About dialog: a tab control with small icons, one
// page per tab, and OK / Cancel buttons below. Pages live as long as the dialog object and are
// only hidden and shown while tabs switch; every run opens on tab 0. OK is the default button
// (Enter accepts) and Escape, wherever the focus is, closes the dialog as Cancel.
//
// Users load their pages from the records they edit before each run, read them back on OK
// (stopping at the first field that fails its check) and write the records only when every
// page has been read; Cancel writes nothing.

#include "ui/dialogs/template_form.h"

#include <QDialog>

#include <vector>

class QTabWidget;

namespace tembrel {

class CIconButton;
class FieldReader;

// A page: a child template's controls in a widget of their own.
class CDialogPage : public QWidget {
    Q_OBJECT
public:
    explicit CDialogPage(int templateId, QWidget* parent = nullptr);

    const TemplateForm& Form() const { return form_; }
    template <class T> T* Get(int id) const { return form_.Get<T>(id); }

private:
    TemplateForm form_;
};

class CTabbedDialog : public QDialog {
    Q_OBJECT
public:
    QTabWidget* TabControl() const { return tabControl_; }
    int currentPage() const;
    CDialogPage* Page(int tabIndex) const;
    const TemplateForm& Form() const { return form_; }
    template <class T> T* Get(int id) const { return form_.Get<T>(id); }

    void accept() override;
    void reject() override;

protected:
    // `iconIds`: the tab icons in image-list order.
    CTabbedDialog(int templateId, int tabControlId, std::vector<int> iconIds, QWidget* parent);

    // Appends a tab with text `stringId`, image `imageIndex` and `page` (nullptr: the tab has no
    // page; the dialog's own controls lie over it). The dialog takes ownership of the page.
    void AddTab(int stringId, int imageIndex, CDialogPage* page);
    // Puts `page` in place of the page of tab `tabIndex` (kept, not destroyed).
    void ReplacePage(int tabIndex, CDialogPage* page);

    // Runs modally on tab 0; true when it ended with OK.
    bool RunModal();

    // OK: read the pages, store, and return true to close; false keeps the dialog open.
    virtual bool OnOk() = 0;
    virtual void OnCancel() {}

    // After a failed read: brings the page of the offending control to the front and puts the
    // focus on it. Returns reader.Ok().
    bool Accepted(const FieldReader& reader);

private:
    TemplateForm form_;
    QTabWidget* tabControl_ = nullptr;
    std::vector<int> iconIds_;
};

} // namespace tembrel

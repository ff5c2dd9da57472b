/*
 * Builds the dialog frame from its template and wires the icon OK and Cancel buttons to accept and
 * reject, which this class overrides. accept closes only when the subclass's OnOk returns true,
 * while reject always calls OnCancel before closing. Pages become tabs of the template's tab
 * control. ReplacePage swaps them without destroying the old page. After a failed read, Accepted
 * finds the tab whose page holds the failing control so that the user sees it.
 */
#include "ui/dialogs/tabbed_dialog.h"

#include "res/resource_access.h"
#include "res/resource_ids.h"
#include "ui/controls/icon_button.h"
#include "ui/dialogs/data_exchange.h"

#include <QTabWidget>

namespace tembrel {
namespace {

// Button icons are drawn 16 by 16 pixels, and the x offsets of 10 and 35 start the text clear of
// the icon.
constexpr int kButtonIconSize = 16;
constexpr QPoint kButtonIconPos{10, -1};
constexpr QPoint kButtonTextPos{35, -1};

// Does nothing when the template has no such button, so a dialog without OK or Cancel still
// builds.
void ConfigureButton(CIconButton* button, int iconId)
{
    if (button == nullptr)
        return;
    button->SetIcon(iconId, kButtonIconSize, kButtonIconSize);
    button->SetIconPos(kButtonIconPos.x(), kButtonIconPos.y());
    button->SetTextPos(kButtonTextPos.x(), kButtonTextPos.y());
}

} // namespace

CDialogPage::CDialogPage(int templateId, QWidget* parent)
    : QWidget(parent)
    , form_(templateId, this)
{
}

// tabControl_ is looked up in form_, so form_ must be initialised first; its earlier declaration
// in the class guarantees that.
CTabbedDialog::CTabbedDialog(int templateId, int tabControlId, std::vector<int> iconIds, QWidget* parent)
    : QDialog(parent)
    , form_(templateId, this)
    , tabControl_(form_.Get<QTabWidget>(tabControlId))
    , iconIds_(std::move(iconIds))
{
    setWindowTitle(TemplateText(form_.Template().caption));
    ConfigureButton(Get<CIconButton>(ids::IDOK), IDI_OK);
    ConfigureButton(Get<CIconButton>(ids::IDCANCEL), IDI_CANCEL);
    // As the default button, OK fires on Enter; its click goes to the overridden accept, so OnOk
    // decides whether the dialog closes.
    if (auto* ok = Get<CIconButton>(ids::IDOK)) {
        ok->setDefault(true);
        connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    }
    if (auto* cancel = Get<CIconButton>(ids::IDCANCEL))
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void CTabbedDialog::AddTab(int stringId, int imageIndex, CDialogPage* page)
{
    // A null page still gets a tab, with an empty widget as content, so the dialog's own controls
    // show through it.
    QWidget* content = page != nullptr ? static_cast<QWidget*>(page) : new QWidget;
    // at() throws std::out_of_range for an image index past the icon list, e.g. index 3 when three
    // icons were given.
    const int iconId = iconIds_.at(static_cast<std::size_t>(imageIndex));
    tabControl_->addTab(content, ResourceIcon(iconId), ResourceString(stringId));
}

void CTabbedDialog::ReplacePage(int tabIndex, CDialogPage* page)
{
    // Putting back the page that is already in place would only remove and reinsert it.
    if (tabControl_->widget(tabIndex) == page)
        return;
    // Icon and text are saved first because removeTab discards them with the tab.
    const QIcon icon = tabControl_->tabIcon(tabIndex);
    const QString text = tabControl_->tabText(tabIndex);
    QWidget* old = tabControl_->widget(tabIndex);
    tabControl_->removeTab(tabIndex);
    old->setParent(this); // kept for a later run; hidden until it is put back
    old->hide();
    tabControl_->insertTab(tabIndex, page, icon, text);
}

int CTabbedDialog::currentPage() const { return tabControl_->currentIndex(); }

CDialogPage* CTabbedDialog::Page(int tabIndex) const
{
    return qobject_cast<CDialogPage*>(tabControl_->widget(tabIndex));
}

bool CTabbedDialog::RunModal()
{
    tabControl_->setCurrentIndex(0);
    if (QWidget* focus = focusWidget())
        focus->clearFocus(); // the first control takes the focus, as at every opening
    return exec() == QDialog::Accepted;
}

void CTabbedDialog::accept()
{
    // When OnOk returns false the dialog stays open, so the user can correct the field the reader
    // flagged.
    if (OnOk())
        QDialog::accept();
}

void CTabbedDialog::reject()
{
    OnCancel();
    QDialog::reject();
}

bool CTabbedDialog::Accepted(const FieldReader& reader)
{
    QWidget* failed = reader.FailedControl();
    if (failed == nullptr)
        return true;
    // The first tab whose page contains the control is chosen; a control on no page, such as one
    // of the dialog's own, leaves the current tab unchanged.
    for (int tab = 0; tab < tabControl_->count(); ++tab) {
        if (tabControl_->widget(tab)->isAncestorOf(failed)) {
            tabControl_->setCurrentIndex(tab);
            break;
        }
    }
    FocusFailedField(failed);
    return false;
}

} // namespace tembrel

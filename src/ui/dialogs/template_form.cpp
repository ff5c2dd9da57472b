/*
 * Turns a dialog template into live widgets inside a host. The constructor looks the template up
 * and sizes the host in dialog units of the template's font. It then builds each control in
 * template order through Build, gathers radio buttons into QButtonGroups and indexes the controls
 * by id. Last, it restacks the controls and links mnemonic labels to their buddies. Control and
 * RadioGroup are the lookups used afterwards; both give nullptr for ids they do not know.
 */
#include "ui/dialogs/template_form.h"

#include "res/resource_access.h"
#include "ui/controls/icon_button.h"
#include "ui/controls/ip_address_edit.h"
#include "ui/controls/multi_line_edit.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCollator>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace tembrel {
namespace {

constexpr int kIconPixels = 32; // an icon control shows the icon at the system's icon size

// Sorted combo lists follow the collation of the program's language (Chinese, PRC: by pinyin).
QStringList ComboItems(const ControlTemplate& control)
{
    QStringList items;
    for (std::string_view item : control.items)
        items << TemplateText(item);
    // stable_sort keeps items that collate as equal in their template order.
    if (control.style & cs::Sorted) {
        QCollator collator(QLocale(QLocale::Chinese, QLocale::China));
        std::stable_sort(items.begin(), items.end(),
                         [&](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });
    }
    return items;
}

QWidget* MakeEdit(const ControlTemplate& control, QWidget* host)
{
    // The WantReturn style is handed to MultiLineEdit as a flag, AutoHScroll turns wrapping off,
    // and the horizontal scroll bar is never shown.
    if (control.style & cs::MultiLine) {
        auto* edit = new MultiLineEdit((control.style & cs::WantReturn) != 0, host);
        if (control.style & cs::AutoHScroll)
            edit->setLineWrapMode(QPlainTextEdit::NoWrap);
        edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        edit->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        edit->document()->setDocumentMargin(1);
        return edit;
    }
    auto* edit = new QLineEdit(host);
    // A single-line edit gets a frame only when the template gives it the Border style.
    edit->setFrame((control.style & cs::Border) != 0);
    return edit;
}

QWidget* MakeCombo(const ControlTemplate& control, QWidget* host)
{
    auto* combo = new QComboBox(host);
    if (control.style & cs::Editable) {
        combo->setEditable(true);
        combo->setCompleter(nullptr); // a typed text stays as typed
        combo->setInsertPolicy(QComboBox::NoInsert);
    }
    combo->addItems(ComboItems(control));
    // Index -1 leaves the box showing nothing until a page loads a value into it.
    combo->setCurrentIndex(-1);
    return combo;
}

// A static text's "&" marks a mnemonic for the next control that takes the focus; without one
// the marks are dropped so that nothing prints them.
QString StaticText(const ControlTemplate& control, bool hasBuddy)
{
    QString text = TemplateText(control.text);
    if (hasBuddy || !text.contains(QLatin1Char('&')))
        return text;
    QString plain;
    // Each '&' is skipped and the character after it kept, so "&Baud && rate" becomes "Baud &
    // rate"; a lone '&' at the end stays because nothing follows it.
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('&') && i + 1 < text.size())
            ++i;
        plain += text[i];
    }
    return plain;
}

} // namespace

QString TemplateText(std::string_view text)
{
    // The length comes from the view, so the text needs no terminating null.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

TemplateForm::TemplateForm(int templateId, QWidget* host)
    : template_(FindDialogTemplate(templateId))
{
    // An unknown template id throws, so no page or dialog is built without its template.
    if (template_ == nullptr)
        throw std::invalid_argument("no dialog template " + std::to_string(templateId));
    const QFont font = DialogFont(*template_);
    host->setFont(font);
    units_ = DialogBaseUnits::Of(font);
    // units_ must be set here, before the loop, because Build converts every control's rectangle
    // with it.
    host->setFixedSize(units_.ToPixelsX(template_->cx), units_.ToPixelsY(template_->cy));

    std::vector<QWidget*> built;
    std::vector<QLabel*> mnemonicLabels;
    QButtonGroup* openGroup = nullptr;
    for (const ControlTemplate& control : template_->controls) {
        // A non-radio control carrying the Group style closes the open radio group, so the next
        // radio button starts a new one.
        if ((control.style & cs::Group) && control.kind != ControlKind::RadioButton)
            openGroup = nullptr;
        QWidget* widget = Build(control, host);
        if (control.kind == ControlKind::RadioButton) {
            // A radio button opens a group when none is open or when it carries Group itself. The
            // group is keyed by that first button's id, and each button's id in it is its
            // position: radios A (Group), B, C get 0, 1 and 2, and RadioGroup of A's id finds all
            // three.
            if (openGroup == nullptr || (control.style & cs::Group)) {
                openGroup = new QButtonGroup(host);
                radioGroups_[control.id] = openGroup;
            }
            openGroup->addButton(static_cast<QRadioButton*>(widget),
                                 static_cast<int>(openGroup->buttons().size()));
        }
        // Only statics whose raw template text holds '&' are revisited once every control exists,
        // since their buddy may come later in the template.
        if (control.kind == ControlKind::Static && control.text.find('&') != std::string_view::npos)
            mnemonicLabels.push_back(static_cast<QLabel*>(widget));
        // IDC_STATIC controls are not indexed and may share that id; every other control is found
        // by its id, both in controls_ and by objectName.
        if (control.id != ids::IDC_STATIC) {
            widget->setObjectName(QString::number(control.id));
            controls_.emplace(control.id, widget);
        }
        if (control.style & cs::Disabled)
            widget->setEnabled(false);
        built.push_back(widget);
    }
    // The first control of a template lies on top, as the system stacks them; group boxes and
    // tab controls let clicks through there, so here they go to the bottom.
    for (QWidget* widget : built)
        widget->lower();
    // Lowering in template order leaves the first control on top. This pass then sinks group boxes
    // below the rest, and the next sinks tab controls lower still.
    for (QWidget* widget : built)
        if (qobject_cast<QGroupBox*>(widget) != nullptr)
            widget->lower();
    for (QWidget* widget : built)
        if (qobject_cast<QTabWidget*>(widget) != nullptr)
            widget->lower();
    for (QLabel* label : mnemonicLabels) {
        // The buddy is the first later control in template order that accepts Tab focus; when
        // there is none, the label's '&' marks are stripped instead.
        const auto self = std::find(built.begin(), built.end(), label);
        const auto buddy = std::find_if(self + 1, built.end(),
                                        [](QWidget* w) { return w->focusPolicy() & Qt::TabFocus; });
        if (buddy != built.end())
            label->setBuddy(*buddy);
        // built and template_->controls share order and length, so the label's position in built
        // indexes its template entry.
        const auto index = static_cast<std::size_t>(self - built.begin());
        label->setText(StaticText(template_->controls[index], buddy != built.end()));
    }
}

QWidget* TemplateForm::Build(const ControlTemplate& control, QWidget* host)
{
    // The rectangle comes from the template's dialog units; the icon and combo cases below
    // override part of it.
    QRect rect = units_.ToPixels(control.x, control.y, control.cx, control.cy);
    QWidget* widget = nullptr;
    switch (control.kind) {
    case ControlKind::OwnerDrawButton:
        widget = new CIconButton(host);
        static_cast<CIconButton*>(widget)->setText(TemplateText(control.text));
        break;
    case ControlKind::Edit:
        widget = MakeEdit(control, host);
        break;
    case ControlKind::Static: {
        auto* label = new QLabel(StaticText(control, false), host);
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        widget = label;
        break;
    }
    case ControlKind::GroupBox: {
        auto* box = new QGroupBox(TemplateText(control.text), host);
        box->setFocusPolicy(Qt::NoFocus);
        widget = box;
        break;
    }
    case ControlKind::Icon: {
        auto* label = new QLabel(host);
        label->setPixmap(ResourceIcon(control.iconId).pixmap(kIconPixels, kIconPixels));
        // An icon's rectangle takes the pixmap's size, not the template's.
        rect.setSize({kIconPixels, kIconPixels});
        widget = label;
        break;
    }
    case ControlKind::CheckBox:
        widget = new QCheckBox(TemplateText(control.text), host);
        break;
    case ControlKind::RadioButton: {
        auto* radio = new QRadioButton(TemplateText(control.text), host);
        radio->setAutoExclusive(false); // exclusive within its template group, not its parent
        widget = radio;
        break;
    }
    case ControlKind::ComboBox:
        widget = MakeCombo(control, host);
        // The template's height includes the dropped-down list; the box itself is one line.
        rect.setHeight(widget->sizeHint().height());
        break;
    case ControlKind::TabControl: {
        auto* tabs = new QTabWidget(host);
        tabs->setIconSize({16, 16});
        widget = tabs;
        break;
    }
    case ControlKind::IpAddress:
        widget = new IpAddressEdit(host);
        break;
    }
    widget->setGeometry(rect);
    return widget;
}

QWidget* TemplateForm::Control(int id) const
{
    const auto it = controls_.find(id);
    return it == controls_.end() ? nullptr : it->second;
}

QButtonGroup* TemplateForm::RadioGroup(int firstId) const
{
    // Only the id of a group's first button is a key; a later button's id gives nullptr.
    const auto it = radioGroups_.find(firstId);
    return it == radioGroups_.end() ? nullptr : it->second;
}

} // namespace tembrel

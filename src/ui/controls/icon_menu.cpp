/*
 * Builds QMenu popups from menu resources. Top-level popups are owned by popups, and nested ones
 * are parented to the popup above them. All popups share one style. Each command action carries
 * its command id as data. ActionFor finds actions by that id through a depth-first walk, which
 * LoadToolbar and SetItemImage use to attach toolbar images. They therefore find nothing until
 * LoadMenu has built the popups.
 */
#include "ui/controls/icon_menu.h"

#include "res/menus.h"
#include "res/resource_access.h"
#include "res/toolbars.h"

#include <QFontMetrics>
#include <functional>

namespace tembrel {
namespace {

// Records on an action which toolbar its icon came from.
constexpr char kToolbarProperty[] = "tembrelToolbarId";

QString Utf8(std::string_view text)
{
    // A string_view need not end in a null, so the length is passed explicitly.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Depth first through `popup` and the popups below it; stops when `visit` says so.
bool VisitActions(const QMenu* popup, const std::function<bool(QAction*)>& visit)
{
    // A sub-menu's own action is not visited, only the items inside it. Separators are visited.
    for (QAction* action : popup->actions()) {
        if (action->menu() != nullptr) {
            if (VisitActions(action->menu(), visit))
                return true;
        } else if (visit(action)) {
            return true;
        }
    }
    return false;
}

} // namespace

// The popups borrow this style through setStyle; it stays owned here.
CIconMenu::CIconMenu(QObject* parent) : QObject(parent), style(std::make_unique<CIconMenuStyle>()) {}

CIconMenu::~CIconMenu() = default;

QMenu* CIconMenu::NewPopup(const QString& title, QWidget* parent)
{
    // A parentless popup is owned through popups. A nested one is deleted with the popup given as
    // parent.
    auto* popup = new QMenu(title, parent);
    popup->setStyle(style.get());
    return popup;
}

bool CIconMenu::LoadMenu(int menuId)
{
    const std::span<const MenuItemResource> items = MenuResource(menuId);
    // An empty or unknown resource returns false and keeps the popups already built.
    if (items.empty())
        return false;
    // Clearing deletes the earlier top-level popups, and with them their sub-menus and actions.
    popups.clear();
    for (const MenuItemResource& item : items) {
        if (item.kind != MenuItemResource::Kind::Popup)
            continue;  // menu bars hold popups only
        std::unique_ptr<QMenu> popup(NewPopup(Utf8(item.text), nullptr));
        BuildItems(popup.get(), item.items);
        popups.push_back(std::move(popup));
    }
    return true;
}

void CIconMenu::BuildItems(QMenu* popup, std::span<const MenuItemResource> items)
{
    for (const MenuItemResource& item : items) {
        switch (item.kind) {
        case MenuItemResource::Kind::Separator:
            popup->addSeparator();
            break;
        case MenuItemResource::Kind::Popup: {
            QMenu* inner = NewPopup(Utf8(item.text), popup);
            BuildItems(inner, item.items);
            popup->addMenu(inner);
            break;
        }
        case MenuItemResource::Kind::Command: {
            QAction* action = AppendItem(popup, Utf8(item.text), item.commandId);
            if (item.isDefault)
                popup->setDefaultAction(action);
            break;
        }
        }
    }
    // Runs after every item is added, since the alignment depends on the widest label in the
    // popup.
    AlignAccelerators(popup);
}

QAction* CIconMenu::AppendItem(QMenu* popup, const QString& text, int commandId, int toolbarId)
{
    QAction* action = popup->addAction(text);
    // CommandIdOf reads this back, and ActionFor searches by it.
    action->setData(commandId);
    action->setStatusTip(CommandPrompt(commandId));
    // A toolbarId of -1 means no image.
    if (toolbarId != -1)
        SetItemImage(commandId, toolbarId);
    return action;
}

bool CIconMenu::LoadToolbar(int toolbarId)
{
    const std::vector<ToolbarButtonResource> buttons = ToolbarButtons(toolbarId);
    if (buttons.empty())
        return false;
    // Separators and commands that no menu item carries are skipped.
    for (const ToolbarButtonResource& button : buttons)
        if (button.commandId != kSeparatorCommand && ActionFor(button.commandId) != nullptr)
            SetItemImage(button.commandId, toolbarId);
    return true;
}

bool CIconMenu::LoadToolbars(std::initializer_list<int> toolbarIds)
{
    bool all = true;
    // LoadToolbar comes before &&, so every toolbar is loaded even after one fails. Example: with
    // {1, 2}, if 1 fails, 2 still loads and false is returned.
    for (const int toolbarId : toolbarIds)
        all = LoadToolbar(toolbarId) && all;
    return all;
}

bool CIconMenu::SetItemImage(int commandId, int toolbarId)
{
    QAction* action = ActionFor(commandId);
    const QIcon image = CommandImage(toolbarId, commandId);
    // Either lookup failing leaves the action's earlier icon untouched.
    if (action == nullptr || image.isNull())
        return false;
    action->setIcon(image);
    action->setProperty(kToolbarProperty, toolbarId);
    return true;
}

void CIconMenu::ForEachAction(const std::function<bool(QAction*)>& visit) const
{
    for (const auto& popup : popups)
        if (VisitActions(popup.get(), visit))
            return;
}

QAction* CIconMenu::ActionFor(int commandId) const
{
    QAction* found = nullptr;
    ForEachAction([&](QAction* action) {
        // The first match in depth-first order wins, so a duplicate command id later in the menus
        // is never found.
        if (!action->isSeparator() && CommandIdOf(action) == commandId)
            found = action;
        return found != nullptr;
    });
    return found;
}

QList<QMenu*> CIconMenu::Popups() const
{
    QList<QMenu*> result;
    for (const auto& popup : popups)
        result.append(popup.get());
    return result;
}

QMenu* CIconMenu::Popup(int position) const
{
    // An out-of-range position gives nullptr.
    if (position < 0 || position >= static_cast<int>(popups.size()))
        return nullptr;
    return popups[static_cast<std::size_t>(position)].get();
}

void CIconMenu::FillMenuBar(QMenuBar* bar) const
{
    // The bar shows the popups this object holds in popups.
    for (const auto& popup : popups)
        bar->addMenu(popup.get());
}

void CIconMenu::AlignAccelerators(QMenu* popup)
{
    const QFontMetrics metrics(popup->font());
    int widest = 0;
    for (const QAction* action : popup->actions())
        widest = std::max(widest, metrics.horizontalAdvance(action->text().section(u'\t', 0, 0) + u' '));
    for (QAction* action : popup->actions()) {
        const QString text = action->text();
        const qsizetype tab = text.indexOf(u'\t');
        if (tab < 0)
            continue;
        QString label = text.left(tab);
        // Spaces are added until the label is at least as wide as the widest. With a proportional
        // font, the shortcut columns then line up to within one space's width.
        while (metrics.horizontalAdvance(label) < widest)
            label += u' ';
        action->setText(label + text.mid(tab));
    }
}

int CIconMenu::CommandIdOf(const QAction* action)
{
    bool ok = false;
    const int commandId = action->data().toInt(&ok);
    // An action whose data holds no integer reports 0.
    return ok ? commandId : 0;
}

} // namespace tembrel

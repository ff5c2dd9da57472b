#pragma once
// Menus built from the menu resources, drawn by CIconMenuStyle: every item whose command has
// a button on a loaded toolbar shows that button's image at its left. The object owns its
// popups (and the style they use); a menu bar only shows them.
//
// Commands: each command item is a QAction whose data() is its command number (see
// CommandIdOf). The shell finds them with ActionFor and connects them; enabled and checked
// states are its update handlers' business. A mnemonic ("&N") pressed while a popup is open
// runs its item; Shift gives the same.
//
// Items added to a popup later (the list of port windows) are drawn the same way. A checked
// item shows a check mark; one in an exclusive QActionGroup shows a round bullet instead, so
// the window list marks its active window by a plain checkable action.

#include <QAction>
#include <QList>
#include <QMenu>
#include <QMenuBar>
#include <QObject>
#include <initializer_list>
#include <memory>
#include <span>
#include <vector>

#include "ui/controls/icon_menu_style.h"

namespace tembrel {

struct MenuItemResource;

class CIconMenu : public QObject {
    Q_OBJECT

public:
    static constexpr int iconWidth = CIconMenuStyle::iconWidth;
    static constexpr int iconHeight = CIconMenuStyle::iconHeight;

    explicit CIconMenu(QObject* parent = nullptr);
    ~CIconMenu() override;

    // Builds the popups of menu `menuId` (replacing any built before), aligning the
    // accelerator texts of each. False when there is no such menu.
    bool LoadMenu(int menuId);

    // Gives every item whose command has a button on toolbar `toolbarId` that button's image.
    // False when there is no such toolbar.
    bool LoadToolbar(int toolbarId);
    bool LoadToolbars(std::initializer_list<int> toolbarIds);

    // Gives the item of `commandId` (anywhere in the tree) the image of its button on
    // `toolbarId`. False when the menu or the toolbar has no such command.
    bool SetItemImage(int commandId, int toolbarId);

    // Appends a command item to `popup`, with the toolbar image when `toolbarId` is not -1.
    QAction* AppendItem(QMenu* popup, const QString& text, int commandId, int toolbarId = -1);

    // The first item of `commandId`, depth first; null when there is none.
    QAction* ActionFor(int commandId) const;

    // The top-level popups in resource order; Popup(position) is null when out of range.
    QList<QMenu*> Popups() const;
    QMenu* Popup(int position) const;

    // Adds the top-level popups to `bar` as its items ("端口(&P)" ...), drawn by the bar's style.
    void FillMenuBar(QMenuBar* bar) const;

    // Pads each label that has an accelerator ("\t") with spaces up to the widest label of
    // the popup plus one space, in the popup's font.
    static void AlignAccelerators(QMenu* popup);

    // The command number of an item made here; 0 for any other action.
    static int CommandIdOf(const QAction* action);

private:
    QMenu* NewPopup(const QString& title, QWidget* parent);
    void BuildItems(QMenu* popup, std::span<const MenuItemResource> items);
    void ForEachAction(const std::function<bool(QAction*)>& visit) const;

    std::unique_ptr<CIconMenuStyle> style;  // outlives the popups below
    std::vector<std::unique_ptr<QMenu>> popups;
};

} // namespace tembrel

/*
 * Puts the caller's own entries above the standard edit actions in a line edit's context menu.
 * Each right-click builds a new standard menu, asks the callback for the entries, inserts them and
 * pops the menu up without waiting for a choice. The menu deletes itself when it closes.
 */
#include "platform/qt_window/text_box_menu.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <utility>

void InsertMenuEntries(QMenu& menu, const std::vector<MenuEntry>& entries) {
  // Null when the menu is empty: the entries are then appended and get no separator.
  QAction* standard = menu.actions().value(0);
  for (const MenuEntry& entry : entries) {
    auto* action = new QAction(QString::fromStdString(entry.text), &menu);
    action->setEnabled(entry.enabled);
    action->setCheckable(entry.checked);
    action->setChecked(entry.checked);
    if (entry.chosen) QObject::connect(action, &QAction::triggered, &menu, entry.chosen);
    menu.insertAction(standard, action);
  }
  if (!entries.empty() && standard) menu.insertSeparator(standard);
}

void AddMenuEntries(QLineEdit& box, MenuEntries entries) {
  box.setContextMenuPolicy(Qt::CustomContextMenu);
  QObject::connect(&box, &QWidget::customContextMenuRequested, &box,
                   [&box, entries = std::move(entries)](const QPoint& where) {
                     QMenu* menu = box.createStandardContextMenu();
                     // setParent without flags would clear the popup flag and embed the menu in
                     // the box.
                     menu->setParent(&box, menu->windowFlags());
                     menu->setObjectName(box.objectName() + QStringLiteral("Menu"));
                     menu->setAttribute(Qt::WA_DeleteOnClose);
                     InsertMenuEntries(*menu, entries());
                     menu->popup(box.mapToGlobal(where));
                   });
}

#pragma once

#include <functional>
#include <string>
#include <vector>

class QLineEdit;
class QMenu;

// An entry that a text box's context menu offers above the box's standard edit actions.
struct MenuEntry {
  std::string text;
  bool enabled = true;
  bool checked = false;  // shown with a check mark: the choice in force
  std::function<void()> chosen;
};
// Asked each time the menu opens, so that the entries are those of the moment.
using MenuEntries = std::function<std::vector<MenuEntry>()>;

// From now on a right-click on the box opens its standard menu with these entries on top. The
// menu pops up and the event loop goes on; choosing an entry calls its `chosen` from there.
void AddMenuEntries(QLineEdit& box, MenuEntries entries);

// The entries as actions at the top of `menu`, with a separator under them when the menu had
// actions of its own.
void InsertMenuEntries(QMenu& menu, const std::vector<MenuEntry>& entries);

#pragma once

struct FormControls;

// The keys a desktop user expects beyond Qt's own: Enter presses a focused button as Space
// does, the Menu key and Shift+F10 open the port box's menu, and the scroll bar shows that it
// has the focus once the keyboard is in use. Ctrl+N shows the notice's whole text, as a click on
// it does, and tells a screen reader the notice again.
void AddKeyboardAccess(const FormControls& controls);

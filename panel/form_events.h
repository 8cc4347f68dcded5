#pragma once

#include "panel/control_names.h"

// The window's handlers, raised by the toolkit on the window's thread, one at a time.
class FormEvents {
 public:
  virtual ~FormEvents() = default;
  virtual void Load() = 0;
  virtual void Click(CommandName button) = 0;
  virtual void Change(ScrollBarName bar) = 0;
  // The window was closed from outside the program (its title bar, the window manager): the
  // program ends with it and no handler runs after this.
  virtual void Closed() = 0;
};

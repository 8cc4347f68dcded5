#pragma once

#include "platform/interfaces/control_names.h"

// The window's handlers, raised by the toolkit on the window's thread, one at a time.
class FormEvents {
 public:
  virtual ~FormEvents() = default;
  virtual void Load() = 0;
  virtual void Click(CommandName button) = 0;
  virtual void Change(ScrollBarName bar) = 0;
};

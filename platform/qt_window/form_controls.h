#pragma once

#include <array>

#include "panel/control_names.h"
#include "panel/window_design.h"

class NoticeBanner;
class PanelCanvas;
class FormTextBox;
class QPushButton;
class QScrollBar;
class QWidget;

// The widgets of a window as its design lays them out, owned by the window they sit on.
struct FormControls {
  PanelCanvas* canvas = nullptr;
  std::array<FormTextBox*, kTextBoxCount> boxes{};
  std::array<QPushButton*, 2> buttons{};
  std::array<CommandName, 2> button_names{};
  QScrollBar* servo = nullptr;
  NoticeBanner* notice = nullptr;
};

// Gives the window its caption, font and inner size, creates every control of the design on it
// in the design's tab order, and the notice banner above them. A design that lacks a control the
// panel needs is refused with std::logic_error.
FormControls BuildFormControls(const WindowDesign& design, QWidget& window);

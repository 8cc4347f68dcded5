#pragma once

#include <QSize>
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

// Gives the window's font and every control its place from the design (the one they were built
// from, or that drawn smaller by the factor), the notice its strip below them.
void LayOutFormControls(const WindowDesign& design, double factor, const FormControls& controls,
                        QWidget& window);

// The right and the lower edge of everything the design draws, in logical pixels.
QSize DesignExtent(const WindowDesign& design);

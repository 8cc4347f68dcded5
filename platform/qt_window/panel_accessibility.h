#pragma once

#include <QObject>

#include "platform/qt_window/accessible_pace.h"

struct FormControls;

// What the window offers assistive tools beyond Qt's own: every control named from its
// heading, the canvas's headings and displays as objects, the notice as an alert, readings told
// at a pace a person can follow, and Ctrl+R to hear every reading at once. Without a listening
// tool none of it runs.
class PanelAccessibility final : public QObject {
 public:
  explicit PanelAccessibility(const FormControls& controls);

  // Held while the window writes readings into the text boxes.
  AccessiblePace& Pace() { return pace_; }
  // Tells every reading at once, each with its name.
  void TellAllReadings();

 private:
  const FormControls& controls_;
  AccessiblePace pace_;
};

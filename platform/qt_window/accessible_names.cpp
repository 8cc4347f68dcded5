/*
 * Serves one constant table in two ways: NameControls writes its names and descriptions onto the
 * widgets, and ReadingName looks a name up by control.
 */
#include "platform/qt_window/accessible_names.h"

#include <QScrollBar>
#include <QWidget>

#include "platform/qt_window/form_controls.h"

namespace {

QString FromView(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

QString ReadingName(std::string_view control) {
  for (const AccessibleReading& reading : kAccessibleReadings)
    if (reading.control == control) return FromView(reading.name);
  return FromView(control);
}

void NameControls(const FormControls& controls) {
  // The servo leads to the whole form: its parent is taken as the window, and the controls are
  // looked up below it by object name.
  QWidget& window = *controls.servo->parentWidget();
  for (const AccessibleReading& reading : kAccessibleReadings) {
    auto* control = window.findChild<QWidget*>(FromView(reading.control));
    // A row without a widget of that name is passed over, and the rest still get theirs.
    if (control == nullptr) continue;
    control->setAccessibleName(FromView(reading.name));
    control->setAccessibleDescription(FromView(reading.description));
  }
  window.setAccessibleDescription(
      "Servo and sensor board control panel. Ctrl+R tells every reading at once, Ctrl+N the "
      "notice in full.");
}

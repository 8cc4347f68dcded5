/*
 * Shows the scroll bar's position on the bars, then sends it as one byte.
 */
#include "panel/servo_handler.h"

#include <string>

#include "panel/bar_graphs.h"
#include "panel/control_roles.h"
#include "panel/form_context.h"
#include "panel/panel_view.h"
#include "panel/serial_port.h"

void ChangeServo(FormContext& form) {
  ShowServoPosition(form.view, form.view.Value(kServoScrollBar));
  // If opening throws, the bars already show the new position but no byte goes out.
  if (!form.MSComm1.PortOpen()) form.MSComm1.SetPortOpen(true);
  const auto position = static_cast<unsigned char>(form.view.Value(kServoScrollBar));
  form.MSComm1.SetOutput(std::string(1, static_cast<char>(position)));
}

#include "panel/servo_handler.h"

#include <string>

#include "panel/servo_bar_graph.h"
#include "platform/panel_view.h"
#include "platform/serial_port.h"

void ChangeServo(PanelView& view, SerialPort& MSComm1) {
  ShowServoPosition(view, view.Value(ScrollBarName::SERVO));
  if (!MSComm1.PortOpen()) MSComm1.SetPortOpen(true);
  const auto position = static_cast<unsigned char>(view.Value(ScrollBarName::SERVO));
  MSComm1.SetOutput(std::string(1, static_cast<char>(position)));
}

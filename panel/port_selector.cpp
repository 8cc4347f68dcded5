#include "panel/port_selector.h"

#include "platform/panel_view.h"
#include "platform/serial_port.h"

void SelectNextPort(PanelView& /*view*/, SerialPort& /*MSComm1*/, std::int16_t& /*PortIndex*/) {}

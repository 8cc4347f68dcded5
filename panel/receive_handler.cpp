#include "panel/receive_handler.h"

#include "platform/panel_view.h"
#include "platform/serial_port.h"

void ReceiveTelemetryByte(SerialPort& MSComm1, PanelView& /*view*/, FrameSlotTexts& /*FrameSlots*/,
                          std::int16_t& /*FramePosition*/) {
  (void)MSComm1.Input();
}

#pragma once

#include <cstdint>

#include "panel/frame_slots.h"

class PanelView;
class SerialPort;

// OnComm of MSComm1: store one received byte, and on every fourth byte show the frame.
void ReceiveTelemetryByte(SerialPort& MSComm1, PanelView& view, FrameSlotTexts& FrameSlots,
                          std::int16_t& FramePosition);

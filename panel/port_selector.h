#pragma once

#include <cstdint>

class PanelView;
class SerialPort;

// Click of Command4: choose the next of COM 1 to COM 4 and show it in Text2.
void SelectNextPort(PanelView& view, SerialPort& MSComm1, std::int16_t& PortIndex);

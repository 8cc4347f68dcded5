#pragma once

#include <cstdint>

class PanelView;
class SerialPort;

// Load of Form1: configure the closed port, empty every bar graph, place the window.
void LoadForm1(PanelView& view, SerialPort& MSComm1, std::int16_t& PortIndex);

// Click of Command2 ("QUIT").
void QuitForm1(PanelView& view);

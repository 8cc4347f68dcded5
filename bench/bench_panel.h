#pragma once

#include <QString>
#include <string>

#include "platform/qt_serial/com_port_map.h"

class PanelApp;

// The panel as the benchmarks run it: COM 2 is the benchmark's line, and every other port is
// missing.
ComPortMap ComTwoOn(std::string device);

// Moves SERVO by one, as a user's first move, which opens COM 2; whether the port is open then.
bool MoveServoOnce(PanelApp& panel);

// What the text box `name` shows.
QString ShownText(PanelApp& panel, const char* name);

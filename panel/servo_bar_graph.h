#pragma once

#include <cstdint>

class PanelView;

// Shows the servo position as a V of bars around the centre marker.
void ShowServoPosition(PanelView& view, std::int16_t p);

#pragma once

#include <cstdint>

#include "panel/control_roles.h"

class PanelView;

// The three bar graphs. Each looks its value up in its band table and lights that many bars;
// a value that no band holds leaves the bars as they were.

// The sonar distance of a completed frame on SonarBars.
void ShowSonarDistance(PanelView& view, double value);
// The infrared distance of a completed frame on InfraredBars.
void ShowInfraredDistance(PanelView& view, double value);
// The servo position as a V of bars around the centre marker.
void ShowServoPosition(PanelView& view, std::int16_t p);

// Lights the first n bars of the group and hides the rest, writing every bar in list order
// whether or not it changes.
void LightBars(PanelView& view, BarGroup group, int n);

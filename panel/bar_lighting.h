#pragma once

#include "panel/bar_groups.h"

class PanelView;

// Lights the first n bars of the group and hides the rest, writing every bar in list order
// whether or not it changes.
void LightBars(PanelView& view, BarGroup group, int n);

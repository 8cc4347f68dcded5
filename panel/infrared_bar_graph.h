#pragma once

class PanelView;

// Shows the infrared distance of a completed frame on InfraredBars.
void ShowInfraredDistance(PanelView& view, double value);

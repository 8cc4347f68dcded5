#pragma once

class PanelView;

// Shows the sonar distance of a completed frame on SonarBars.
void ShowSonarDistance(PanelView& view, double value);

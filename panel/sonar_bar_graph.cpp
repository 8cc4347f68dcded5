/*
 * Lights the sonar bars by the distance's band; without one they stay unchanged.
 */
#include "panel/sonar_bar_graph.h"

#include "panel/band_tables.h"
#include "panel/bar_lighting.h"

void ShowSonarDistance(PanelView& view, double value) {
  if (const BarBand* band = FindBand(SonarBandTable, value))
    LightBars(view, kSonarBars, band->bars);
}

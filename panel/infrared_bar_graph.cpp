/*
 * Finds the reading's band and lights its bar count; a null band writes nothing.
 */
#include "panel/infrared_bar_graph.h"

#include "panel/band_tables.h"
#include "panel/bar_lighting.h"

void ShowInfraredDistance(PanelView& view, double value) {
  if (const BarBand* band = FindBand(InfraredBandTable, value))
    LightBars(view, kInfraredBars, band->bars);
}

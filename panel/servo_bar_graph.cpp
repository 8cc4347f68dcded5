/*
 * Applies, in table order, each group write of the position's band; without a band, nothing
 * changes.
 */
#include "panel/servo_bar_graph.h"

#include "panel/band_tables.h"
#include "panel/bar_lighting.h"

void ShowServoPosition(PanelView& view, std::int16_t p) {
  if (const MultiGroupBand* band = FindBand(ServoBandTable, p))
    for (const GroupWrite& write : band->writes) LightBars(view, write.group, write.lit);
}

/*
 * Writes one visibility per bar, so an n of 0 or less hides the whole group.
 */
#include "panel/bar_lighting.h"

#include "platform/panel_view.h"

void LightBars(PanelView& view, BarGroup group, int n) {
  int position = 0;
  for (ShapeName bar : group) view.SetVisible(bar, position++ < n);
}

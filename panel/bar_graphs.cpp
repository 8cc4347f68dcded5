#include "panel/bar_graphs.h"

#include "panel/bar_graph_bands.h"
#include "platform/interfaces/panel_view.h"

namespace {

// Every byte's value is looked up, and the sonar's up to its last bound.
constexpr BandIndex<BarBand, SonarBandTable.size(), 382> kSonarBands(SonarBandTable);
constexpr BandIndex<BarBand, InfraredBandTable.size(), 256> kInfraredBands(InfraredBandTable);

}  // namespace

void ShowSonarDistance(PanelView& view, double value) {
  if (const BarBand* band = kSonarBands.Find(value)) LightBars(view, kSonarBars, band->bars);
}

void ShowInfraredDistance(PanelView& view, double value) {
  if (const BarBand* band = kInfraredBands.Find(value)) LightBars(view, kInfraredBars, band->bars);
}

void ShowServoPosition(PanelView& view, std::int16_t p) {
  if (const MultiGroupBand* band = FindBand(ServoBandTable, p))
    for (const GroupWrite& write : band->writes) LightBars(view, write.group, write.lit);
}

void LightBars(PanelView& view, BarGroup group, int n) {
  int position = 0;
  for (ShapeName bar : group) view.SetVisible(bar, position++ < n);
}

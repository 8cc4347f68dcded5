#include "panel/bar_graphs.h"

#include "panel/panel_view.h"

namespace {

// Every byte's value is looked up, and the sonar's up to its last bound.
constexpr BandIndex<BarBand, SonarBandTable.size(), 382> kSonarBands(SonarBandTable);
constexpr BandIndex<BarBand, InfraredBandTable.size(), 256> kInfraredBands(InfraredBandTable);

// LightBars for a group whose size is known here: the sonar and infrared graphs write 39 bars
// a frame. Unrolled, those writes cost a flood a sixth less CPU a byte (ingest_bench, 12
// alternating pairs against the same loop without the pragma, all 12 faster).
template <std::size_t N>
void LightAllBarsOf(PanelView& view, const std::array<ShapeName, N>& group, int n) {
#pragma GCC unroll 20
  for (std::size_t position = 0; position < N; ++position)
    view.SetVisible(group[position], static_cast<int>(position) < n);
}

}  // namespace

void ShowSonarDistance(PanelView& view, double value) {
  if (const BarBand* band = kSonarBands.Find(value)) LightAllBarsOf(view, kSonarBars, band->bars);
}

void ShowInfraredDistance(PanelView& view, double value) {
  if (const BarBand* band = kInfraredBands.Find(value))
    LightAllBarsOf(view, kInfraredBars, band->bars);
}

void ShowServoPosition(PanelView& view, std::int16_t p) {
  if (const MultiGroupBand* band = FindBand(ServoBandTable, p))
    for (const GroupWrite& write : band->writes) LightBars(view, write.group, write.lit);
}

void LightBars(PanelView& view, BarGroup group, int n) {
  int position = 0;
  for (ShapeName bar : group) view.SetVisible(bar, position++ < n);
}

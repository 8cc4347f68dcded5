#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "panel/bar_graph_bands.h"
#include "panel/bar_graphs.h"
#include "panel/control_roles.h"
#include "test_support/recording_panel_view.h"

namespace {

// Whole values a frame can carry and a little past them, then those that are tried band by
// band: fractions next to every bound, values below zero, and what is not a number.
std::vector<double> ValuesToTry() {
  std::vector<double> values;
  for (int v = 0; v <= 66000; ++v) values.push_back(v);
  for (int v = -3; v < 400; ++v)
    for (double fraction : {0.25, 0.5, 0.9999}) values.push_back(v + fraction);
  for (double v :
       {-0.0, -1.0, -65535.0, 1e300, std::numeric_limits<double>::infinity(),
        -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()})
    values.push_back(v);
  return values;
}

// Each value lights as many bars as the first band of the table that holds it, and a value
// that no band holds writes nothing.
template <typename Table, typename Show>
void ExpectTheBandsOfTheTable(const Table& table, BarGroup bars, Show show) {
  CallLog log;
  RecordingPanelView view{log};
  for (double v : ValuesToTry()) {
    log.clear();
    show(view, v);
    if (const BarBand* band = FindBand(table, v)) {
      ASSERT_EQ(log.size(), bars.size()) << "v = " << v;
      ASSERT_EQ(view.LitCount(bars), band->bars) << "v = " << v;
    } else {
      ASSERT_TRUE(log.empty()) << "v = " << v;
    }
  }
}

}  // namespace

TEST(BarGraphBands, SonarDistanceLightsTheBarsOfTheFirstBandThatHoldsIt) {
  ExpectTheBandsOfTheTable(SonarBandTable, kSonarBars, ShowSonarDistance);
}

TEST(BarGraphBands, InfraredDistanceLightsTheBarsOfTheFirstBandThatHoldsIt) {
  ExpectTheBandsOfTheTable(InfraredBandTable, kInfraredBars, ShowInfraredDistance);
}

/*
 * Checks how ShowInfraredDistance turns a distance into lit bars, where a smaller value lights
 * more of the nineteen. The cases cover both sides of the band edges, values that fall between
 * bands, and each value a byte can hold.
 */
#include "panel/bar_graphs.h"

#include <gtest/gtest.h>

#include "panel/control_roles.h"
#include "test_support/recording_panel_view.h"
#include "tests/panel/bar_writes.h"

namespace {

struct BandCase {
  double value;
  int lit;
};

// Both sides of every band edge; 24 and 25 fall in the band before the one written 24 to 31,
// and nothing lights 9 (69 gives 10, 70 gives 8).
constexpr BandCase kInfraredEdges[] = {
    {1, 19},  {2, 18},  {7, 18},    {8, 17},  {13, 17}, {14, 16}, {19, 16}, {20, 15},
    {24, 15}, {25, 15}, {26, 14},   {31, 14}, {32, 13}, {39, 13}, {40, 12}, {49, 12},
    {50, 11}, {58, 11}, {59, 10},   {69, 10}, {70, 8},  {79, 8},  {80, 7},  {89, 7},
    {90, 6},  {99, 6},  {100, 5},   {109, 5}, {110, 4}, {119, 4}, {120, 3}, {134, 3},
    {135, 2}, {150, 2}, {150.5, 1}, {151, 1}, {255, 1},
};

struct InfraredFixture : ::testing::Test {
  CallLog log;
  RecordingPanelView view{log};
};

}  // namespace

TEST_F(InfraredFixture, EachBandWritesAllNineteenBarsInOrder) {
  // The log is cleared for each value, so it must hold one full set of writes, including those for
  // bars that do not change.
  for (const BandCase& c : kInfraredEdges) {
    log.clear();
    ShowInfraredDistance(view, c.value);
    EXPECT_EQ(log, BarWrites(kInfraredBars, c.lit)) << "v = " << c.value;
    EXPECT_EQ(view.LitCount(kInfraredBars), c.lit) << "v = " << c.value;
  }
}

TEST_F(InfraredFixture, AValueInNoBandLeavesTheBarsAsTheyWere) {
  // 200 lights one bar, a known state that any stray write below would disturb.
  ShowInfraredDistance(view, 200);
  // The bands have gaps between whole numbers: 7.5 lies past the one ending at 7 and before the
  // one starting at 8.
  for (double v : {0.0, 1.5, 0.5, -1.0, 7.5, 69.5, 134.5}) {
    log.clear();
    ShowInfraredDistance(view, v);
    EXPECT_EQ(log, CallLog{}) << "v = " << v;
    EXPECT_EQ(view.LitCount(kInfraredBars), 1) << "v = " << v;
  }
}

TEST_F(InfraredFixture, NoByteValueLightsNineBars) {
  for (int v = 0; v <= 255; ++v) {
    ShowInfraredDistance(view, v);
    EXPECT_NE(view.LitCount(kInfraredBars), 9) << "v = " << v;
  }
}

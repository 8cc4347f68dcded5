/*
 * Checks how many of the twenty sonar bars a distance lights. Each band is 20 wide and adds one
 * bar, and the last has no upper edge within the distances a frame can carry. A value in a band
 * rewrites all twenty bars, hiding as well as showing, while a value in no band writes nothing and
 * leaves the former picture.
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

// Both sides of every band edge, and the largest distance a frame can carry.
constexpr BandCase kSonarEdges[] = {
    {0, 1},    {20, 1},   {21, 2},   {40, 2},   {41, 3},   {60, 3},     {61, 4},
    {80, 4},   {81, 5},   {100, 5},  {101, 6},  {120, 6},  {121, 7},    {140, 7},
    {141, 8},  {160, 8},  {161, 9},  {180, 9},  {181, 10}, {200, 10},   {201, 11},
    {220, 11}, {221, 12}, {240, 12}, {241, 13}, {260, 13}, {261, 14},   {280, 14},
    {281, 15}, {300, 15}, {301, 16}, {320, 16}, {321, 17}, {340, 17},   {341, 18},
    {360, 18}, {361, 19}, {380, 19}, {381, 20}, {400, 20}, {65535, 20},
};

struct SonarFixture : ::testing::Test {
  CallLog log;
  RecordingPanelView view{log};
};

}  // namespace

TEST_F(SonarFixture, EachBandWritesAllTwentyBarsInOrder) {
  for (const BandCase& c : kSonarEdges) {
    log.clear();
    ShowSonarDistance(view, c.value);
    EXPECT_EQ(log, BarWrites(kSonarBars, c.lit)) << "v = " << c.value;
    EXPECT_EQ(view.LitCount(kSonarBars), c.lit) << "v = " << c.value;
  }
}

TEST_F(SonarFixture, AValueInNoBandLeavesTheBarsAsTheyWere) {
  ShowSonarDistance(view, 100);
  // Bands begin and end at whole numbers, so 20.5 falls between the one ending at 20 and the one
  // starting at 21. The five bars lit by 100 must stay.
  for (double v : {20.5, -1.0, 380.5, 40.25, -0.0001}) {
    log.clear();
    ShowSonarDistance(view, v);
    EXPECT_EQ(log, CallLog{}) << "v = " << v;
    EXPECT_EQ(view.LitCount(kSonarBars), 5) << "v = " << v;
  }
}

TEST_F(SonarFixture, AFewerBarValueHidesWhatTheLastOneLit) {
  ShowSonarDistance(view, 400);
  ShowSonarDistance(view, 10);
  for (ShapeName bar : kSonarBars)
    EXPECT_EQ(view.visible[ShapeIndex(bar)], bar == ShapeName::Shape4) << view.Name(bar);
}

TEST_F(SonarFixture, TheSameValueTwiceWritesEveryBarTwice) {
  ShowSonarDistance(view, 150);
  ShowSonarDistance(view, 150);
  EXPECT_EQ(log, Calls({BarWrites(kSonarBars, 8), BarWrites(kSonarBars, 8)}));
}

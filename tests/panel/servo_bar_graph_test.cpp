/*
 * Checks which servo bars a position lights. Positions below 50 use the left group and those above
 * 50 the right, and a write covers the ten bars of that one side only. Exactly 50 shows the centre
 * marker and clears both sides, so the picture depends on the positions passed through as well as
 * on the last one. The tests compare the logged writes and the visible bars.
 */
#include "panel/bar_graphs.h"

#include <gtest/gtest.h>

#include "panel/control_roles.h"
#include "test_support/recording_panel_view.h"
#include "tests/panel/bar_writes.h"

namespace {

enum class Side { kLeft, kRight };

struct ServoCase {
  std::int16_t p;
  Side side;
  int lit;
};

// The two sides are not mirror images: 45 lights 2 bars on the left, but 55 lights 1 on the right,
// because each band ends at a multiple of 5 on both sides.
constexpr ServoCase kServoEdges[] = {
    {0, Side::kLeft, 10},  {5, Side::kLeft, 10},  {6, Side::kLeft, 9},    {10, Side::kLeft, 9},
    {11, Side::kLeft, 8},  {45, Side::kLeft, 2},  {46, Side::kLeft, 1},   {49, Side::kLeft, 1},
    {51, Side::kRight, 1}, {55, Side::kRight, 1}, {56, Side::kRight, 2},  {60, Side::kRight, 2},
    {61, Side::kRight, 3}, {95, Side::kRight, 9}, {96, Side::kRight, 10}, {100, Side::kRight, 10},
};

// The picture that start-up leaves: the centre marker alone.
struct ServoFixture : ::testing::Test {
  // Sets the array directly rather than through the view's calls, so log is still empty when a
  // test begins; several tests compare it without clearing it first.
  ServoFixture() {
    view.visible.fill(false);
    view.visible[ShapeIndex(kServoCentreMarker)] = true;
  }
  CallLog log;
  RecordingPanelView view{log};
};

}  // namespace

TEST_F(ServoFixture, ABandOffCentreRewritesOnlyItsOwnSideFromTheCentreOut) {
  for (const ServoCase& c : kServoEdges) {
    // With everything lit beforehand, bars past the lit count must be hidden explicitly, and an
    // untouched other side still counts 10.
    view.visible.fill(true);
    log.clear();
    ShowServoPosition(view, c.p);
    const BarGroup own = c.side == Side::kLeft ? BarGroup(kServoLeftBars) : kServoRightBars;
    const BarGroup other = c.side == Side::kLeft ? BarGroup(kServoRightBars) : kServoLeftBars;
    EXPECT_EQ(log, BarWrites(own, c.lit)) << "p = " << c.p;
    EXPECT_EQ(view.LitCount(own), c.lit) << "p = " << c.p;
    EXPECT_EQ(view.LitCount(other), 10) << "p = " << c.p;
  }
}

TEST_F(ServoFixture, FiftyShowsTheCentreMarkerThenHidesTheRightThenTheLeftSide) {
  view.visible.fill(true);
  view.visible[ShapeIndex(kServoCentreMarker)] = false;
  ShowServoPosition(view, 50);
  EXPECT_EQ(
      log,
      Calls({{"Visible Shape1 1"}, BarWrites(kServoRightBars, 0), BarWrites(kServoLeftBars, 0)}));
  EXPECT_TRUE(view.visible[ShapeIndex(kServoCentreMarker)]);
}

TEST_F(ServoFixture, SteppingFromRightToLeftThroughFiftyLeavesOnlyTheLeftSideLit) {
  // The step at 50 is what clears the right side.
  for (std::int16_t p = 70; p >= 20; --p) ShowServoPosition(view, p);
  EXPECT_EQ(view.LitCount(kServoRightBars), 0);
  EXPECT_EQ(view.LitCount(kServoLeftBars), 7);
  EXPECT_TRUE(view.visible[ShapeIndex(kServoCentreMarker)]);
}

TEST_F(ServoFixture, AJumpAcrossFiftyLeavesTheFormerSideLit) {
  ShowServoPosition(view, 70);
  ShowServoPosition(view, 20);
  // 70 lit four bars on the right, and 20 writes only to the left, so the four remain.
  EXPECT_EQ(view.LitCount(kServoRightBars), 4);
  EXPECT_EQ(view.LitCount(kServoLeftBars), 7);
  EXPECT_TRUE(view.visible[ShapeIndex(kServoCentreMarker)]);
}

TEST_F(ServoFixture, AMoveWithinABandRewritesTheSameTenBarsAlike) {
  ShowServoPosition(view, 3);
  const CallLog at_three = log;
  const auto shown = view.visible;
  log.clear();
  ShowServoPosition(view, 4);
  EXPECT_EQ(log, at_three);
  EXPECT_EQ(view.visible, shown);
}

TEST_F(ServoFixture, APositionOutsideTheScrollRangeWritesNothing) {
  for (const std::int16_t p : std::initializer_list<std::int16_t>{-1, 101, -32768, 32767})
    ShowServoPosition(view, p);
  EXPECT_EQ(log, CallLog{});
}

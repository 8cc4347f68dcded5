/*
 * Checks the schedule by passing it made-up times: Changed flips the plugged state, and NextChange
 * then counts from the time passed in, so nothing here waits.
 */
#include "tools/cli/unplug_schedule.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

using Clock = UnplugSchedule::Clock;
// A fixed instant rather than now, so the expected times compare exactly.
const Clock::time_point kStart = Clock::time_point{} + 100s;

}  // namespace

TEST(UnplugSchedule, OnAScheduleTheCableComesAndGoesInTurn) {
  UnplugSchedule schedule({1500ms, 500ms}, kStart);
  EXPECT_TRUE(schedule.Plugged());
  EXPECT_EQ(schedule.NextChange(), kStart + 1500ms);
  schedule.Changed(kStart + 1500ms);
  EXPECT_FALSE(schedule.Plugged());
  EXPECT_EQ(schedule.NextChange(), kStart + 2000ms);
  schedule.Changed(kStart + 2010ms);  // a little late: the next plug-in time counts from then
  EXPECT_TRUE(schedule.Plugged());
  // 2010 + 1500 ms; counting from the planned 2000 ms would give 3500.
  EXPECT_EQ(schedule.NextChange(), kStart + 3510ms);
}

TEST(UnplugSchedule, WithoutOneOnlyASignalUnplugsAndTheBoardComesBackAfterItsTime) {
  UnplugSchedule schedule({std::nullopt, 2000ms}, kStart);
  EXPECT_EQ(schedule.NextChange(), std::nullopt);
  schedule.Changed(kStart + 7s);
  EXPECT_FALSE(schedule.Plugged());
  EXPECT_EQ(schedule.NextChange(), kStart + 9s);
  schedule.Changed(kStart + 8s);  // a second signal brings it back early
  EXPECT_TRUE(schedule.Plugged());
  // The return that was due at 9 s is dropped, not left pending.
  EXPECT_EQ(schedule.NextChange(), std::nullopt);
}

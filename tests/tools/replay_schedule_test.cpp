#include "tools/board_sim/replay_schedule.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

using namespace std::chrono;

namespace {

std::vector<LoggedFrame> FramesAt(const std::vector<int>& milliseconds_since_start) {
  const LogTime start = sys_days(year(2026) / 12 / 23) + hours(15);
  std::vector<LoggedFrame> frames;
  frames.reserve(milliseconds_since_start.size());
  for (const int ms : milliseconds_since_start) {
    frames.push_back({start + milliseconds(ms), TelemetryFrame::Make(1, 2, 3), frames.size() + 2});
  }
  return frames;
}

}  // namespace

TEST(ReplaySchedule, FollowsTheRecordedTimesScaledBySpeed) {
  const ReplaySchedule normal(FramesAt({0, 4, 8, 1008}), 1);
  EXPECT_EQ(normal.DueTime(0), 0ms);
  EXPECT_EQ(normal.DueTime(1), 4ms);
  EXPECT_EQ(normal.DueTime(3), 1008ms);
  const ReplaySchedule faster(FramesAt({0, 4, 8, 1008}), 4);
  EXPECT_EQ(faster.DueTime(1), 1ms);
  EXPECT_EQ(faster.DueTime(3), 252ms);
  const ReplaySchedule slower(FramesAt({0, 4, 8, 1008}), 0.5);
  EXPECT_EQ(slower.DueTime(3), 2016ms);
}

TEST(ReplaySchedule, AClockSetBackWhileRecordingCostsNoTime) {
  const ReplaySchedule schedule(FramesAt({0, 100, 50, 150}), 1);
  EXPECT_EQ(schedule.DueTime(1), 100ms);
  EXPECT_EQ(schedule.DueTime(2), 100ms);
  EXPECT_EQ(schedule.DueTime(3), 150ms);
}

TEST(ReplaySchedule, LoopsStartOneAverageIntervalAfterTheLastFrame) {
  const ReplaySchedule schedule(FramesAt({0, 10, 30}), 1);
  ASSERT_EQ(schedule.Size(), 3u);
  EXPECT_EQ(schedule.DueTime(3), 45ms);  // 30 ms long, 15 ms a frame on average
  EXPECT_EQ(schedule.DueTime(5), 75ms);
  EXPECT_EQ(schedule.DueTime(3 * 1000 + 1), 45ms * 1000 + 10ms);

  // A single frame, or frames all of one time, repeat at the line's rate.
  const ReplaySchedule single(FramesAt({0}), 1);
  EXPECT_GT(single.DueTime(1), 4ms);
  EXPECT_LT(single.DueTime(1), 5ms);
  EXPECT_GT(single.DueTime(2), single.DueTime(1));
}

TEST(ReplaySchedule, RefusesWhatCannotBePlayed) {
  EXPECT_THROW(ReplaySchedule({}, 1), std::invalid_argument);
  EXPECT_THROW(ReplaySchedule(FramesAt({0}), 0), std::invalid_argument);
  EXPECT_THROW(ReplaySchedule(FramesAt({0}), -1), std::invalid_argument);
}

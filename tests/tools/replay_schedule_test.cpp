#include "tools/board_sim/replay_schedule.h"

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>
#include <vector>

using namespace std::chrono;

namespace {

const LogTime kStart = sys_days(year(2026) / 12 / 23) + hours(15);

// The due times of one pass of frames recorded these milliseconds after kStart.
std::vector<nanoseconds> Pass(ReplaySchedule& schedule, const std::vector<int>& recorded_ms) {
  std::vector<nanoseconds> due;
  for (const int ms : recorded_ms) due.push_back(schedule.Due(kStart + milliseconds(ms)));
  return due;
}

using Times = std::vector<nanoseconds>;

}  // namespace

TEST(ReplaySchedule, FollowsTheRecordedTimesScaledBySpeed) {
  ReplaySchedule normal(1);
  EXPECT_EQ(Pass(normal, {0, 4, 8, 1008}), (Times{0ms, 4ms, 8ms, 1008ms}));
  ReplaySchedule faster(4);
  EXPECT_EQ(Pass(faster, {0, 4, 8, 1008}), (Times{0ms, 1ms, 2ms, 252ms}));
  ReplaySchedule slower(0.5);
  EXPECT_EQ(Pass(slower, {0, 4, 8, 1008}), (Times{0ms, 8ms, 16ms, 2016ms}));
}

TEST(ReplaySchedule, AClockSetBackWhileRecordingCostsNoTime) {
  ReplaySchedule schedule(1);
  EXPECT_EQ(Pass(schedule, {0, 100, 50, 150}), (Times{0ms, 100ms, 100ms, 150ms}));
}

TEST(ReplaySchedule, LoopsStartOneAverageIntervalAfterTheLastFrame) {
  ReplaySchedule schedule(1);
  Pass(schedule, {0, 10, 30});
  schedule.StartPass();
  // 30 ms long, 15 ms a frame on average.
  EXPECT_EQ(Pass(schedule, {0, 10, 30}), (Times{45ms, 55ms, 75ms}));
  for (int pass = 2; pass < 1000; ++pass) {
    schedule.StartPass();
    Pass(schedule, {0, 10, 30});
  }
  schedule.StartPass();
  EXPECT_EQ(Pass(schedule, {0, 10}), (Times{45ms * 1000, 45ms * 1000 + 10ms}));

  // A single frame, or frames all of one time, repeat at the line's rate.
  ReplaySchedule single(1);
  EXPECT_EQ(Pass(single, {0}), Times{0ms});
  single.StartPass();
  const nanoseconds second = single.Due(kStart);
  EXPECT_GT(second, 4ms);
  EXPECT_LT(second, 5ms);
  single.StartPass();
  EXPECT_GT(single.Due(kStart), second);
}

// At a tiny speed, or over many passes of a log that spans centuries, the due time would leave
// what nanoseconds hold: it stops at the latest instead, and a later frame is never due earlier.
TEST(ReplaySchedule, DueTimesBeyondTheClocksRangeStopAtTheLatest) {
  const LogTime earliest = sys_days(year(1970) / 1 / 1);
  const LogTime latest = sys_days(year(2199) / 12 / 31);
  struct Case {
    const char* what;
    double speed;
    LogTime second_frame;
  };
  const Case kCases[] = {
      {"4 ms at a speed of 1e-300", 1e-300, earliest + 4ms},
      {"4 ms at the smallest speed there is", std::numeric_limits<double>::denorm_min(),
       earliest + 4ms},
      {"230 years at a speed of 0.001", 0.001, latest},
      {"230 years at full speed", 1, latest},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    ReplaySchedule schedule(c.speed);
    EXPECT_EQ(schedule.Due(earliest), 0ns);
    EXPECT_EQ(schedule.Due(c.second_frame), ReplaySchedule::kLatest);
    for (int pass = 0; pass < 3; ++pass) {
      schedule.StartPass();
      EXPECT_EQ(schedule.Due(earliest), ReplaySchedule::kLatest);
    }
  }
  // Fast enough, the same span stays in range and exact.
  ReplaySchedule fastest(1'000'000);
  fastest.Due(earliest);
  EXPECT_EQ(fastest.Due(earliest + hours(24 * 365)), nanoseconds(hours(24 * 365)) / 1'000'000);
}

TEST(ReplaySchedule, RefusesWhatCannotBePlayed) {
  for (const double speed : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN(),
                             std::numeric_limits<double>::infinity()}) {
    EXPECT_THROW(ReplaySchedule{speed}, std::invalid_argument) << speed;
  }
}

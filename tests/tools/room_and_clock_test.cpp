/*
 * Checks two pieces of the board simulation's arithmetic: the wall distance seen at a servo
 * position, and the times at which frames of a byte stream fall due. Both are tested through
 * tables of inputs and exact results, with no waiting on a real clock.
 */
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cmath>
#include <limits>

#include "tools/board_sim/frame_clock.h"
#include "tools/board_sim/room.h"

using std::chrono::milliseconds;
using std::chrono::nanoseconds;
using std::chrono::seconds;

TEST(Room, WallDistanceInterpolatesBetweenSamplesAndClampsOutside) {
  struct Case {
    double servo;
    double distance;
  };
  // Positions below 0 get the distance at 0, and positions above 100 the distance at 100.
  constexpr std::array<Case, 7> kCases = {{
      {0, 58},
      {5, 60},
      {45, 177.5},
      {80, 540},
      {100, 430},
      {-20, 58},
      {250, 430},
  }};
  for (const Case& c : kCases) EXPECT_DOUBLE_EQ(WallDistanceAt(c.servo), c.distance) << c.servo;
  // NaN compares false with everything, so it needs a defined result: the distance at position 0.
  EXPECT_DOUBLE_EQ(WallDistanceAt(std::numeric_limits<double>::quiet_NaN()), 58);
}

TEST(Room, EverySampleIsReadBack) {
  for (const WallSample& s : kRoomWalls) {
    EXPECT_DOUBLE_EQ(WallDistanceAt(s.servo_position), s.distance) << s.servo_position;
  }
}

TEST(FrameClock, CountsFramesDueFromTheStart) {
  struct Case {
    double bytes_per_second;
    nanoseconds elapsed;
    std::uint64_t due;
  };
  // Frame 0 is due at the start, hence one more than the whole periods elapsed. With four-byte
  // frames, 960 bytes a second make 240 frames a second, a period of 4,166,666.67 ns: one
  // nanosecond decides between 1 and 2 frames. A time before the start gives none.
  const std::array<Case, 9> kCases = {{
      {960, nanoseconds(-1), 0},
      {960, nanoseconds(0), 1},
      {960, nanoseconds(4'166'666), 1},
      {960, nanoseconds(4'166'667), 2},
      {960, seconds(1), 241},
      {960, seconds(3600), 864'001},
      {4, milliseconds(999), 1},
      {4, seconds(1), 2},
      {100'000, seconds(1), 25'001},
  }};
  for (const Case& c : kCases) {
    EXPECT_EQ(FrameClock(c.bytes_per_second).FramesDueBy(c.elapsed), c.due)
        << c.bytes_per_second << " B/s at " << c.elapsed.count() << " ns";
  }
}

// The deadlines are absolute: the hour's last frame is due at the hour, not at a sum of rounded
// steps, and FramesDueBy agrees with DueTime to the nanosecond.
TEST(FrameClock, DeadlinesDoNotDrift) {
  const FrameClock clock(960);
  EXPECT_EQ(clock.DueTime(864'000), seconds(3600));
  // Frame 240 falls exactly on one second; most of the others have due times that are no whole
  // number of nanoseconds.
  for (std::uint64_t frame : {1ULL, 2ULL, 239ULL, 240ULL, 241ULL, 100'003ULL}) {
    const nanoseconds due = clock.DueTime(frame);
    EXPECT_EQ(clock.FramesDueBy(due), frame + 1) << frame;
    EXPECT_EQ(clock.FramesDueBy(due - nanoseconds(1)), frame) << frame;
  }
}

TEST(FrameClock, FramesInASpanAreAtLeastOne) {
  const FrameClock clock(960);
  EXPECT_EQ(clock.FramesIn(milliseconds(100)), 24u);
  // A millisecond holds 0.24 of a frame, which is raised to one.
  EXPECT_EQ(clock.FramesIn(milliseconds(1)), 1u);
}

/*
 * Checks when the simulated serial line delivers each byte. Arrivals() asks a schedule for a run
 * of four-byte frames in order, giving one entry a byte, with an empty entry where a byte never
 * comes. The tests then compare these lists with exact times, with a second schedule of the same
 * seed, or with bounds. At 1000 bytes a second a byte takes 1 ms, so expected times can be worked
 * out by hand.
 */
#include "tools/board_sim/line_schedule.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;
using std::chrono::nanoseconds;

constexpr double kRate = 1000;  // a byte a millisecond: easy sums
constexpr nanoseconds kByte = milliseconds(1);

std::vector<std::optional<nanoseconds>> Arrivals(LineSchedule& line, std::uint64_t frames) {
  std::vector<std::optional<nanoseconds>> all;
  for (std::uint64_t f = 0; f < frames; ++f)
    for (std::size_t i = 0; i < 4; ++i) all.push_back(line.Arrival(f, i));
  return all;
}

}  // namespace

TEST(LineSchedule, EachByteArrivesOnceItsStopBitIsInWithThePauseBetweenFrames) {
  LineSchedule line(kRate, {.pause = milliseconds(6)}, 1);
  // Four bytes at 1 ms and a 6 ms pause make a 10 ms period, so frame 2 starts at 20 ms.
  EXPECT_EQ(line.FrameStart(2), milliseconds(20));
  EXPECT_EQ(line.FramesBegunBy(milliseconds(19)), 2u);
  // The bound includes the instant itself: at 20 ms the frame that starts just then already
  // counts.
  EXPECT_EQ(line.FramesBegunBy(milliseconds(20)), 3u);
  const auto all = Arrivals(line, 2);
  const std::vector<std::optional<nanoseconds>> expected = {
      kByte * 1, kByte * 2, kByte * 3, kByte * 4, kByte * 11, kByte * 12, kByte * 13, kByte * 14};
  EXPECT_EQ(all, expected);
}

TEST(LineSchedule, AStreamBegunMidFrameLeavesOutTheFirstBytes) {
  LineSchedule line(kRate, {.first_byte = 3}, 1);
  const auto all = Arrivals(line, 2);
  EXPECT_FALSE(all[0] || all[1] || all[2]);
  EXPECT_EQ(all[3], kByte * 4);
  EXPECT_EQ(all[4], kByte * 5) << "back to back from there on";
}

// The adapter hands on what it gathered when its timer runs out, up to a USB frame late: every
// byte waits less than a timer and a millisecond, bytes go in batches, in order, and the places
// where a frame is split wander from frame to frame.
TEST(LineSchedule, AnAdaptersTimerGathersBytesAndSplitsFramesAtWanderingPlaces) {
  const nanoseconds latency = milliseconds(5);
  LineSchedule line(kRate, {.pause = microseconds(1500), .adapter_latency = latency}, 9);
  // The same seed and pause without the adapter give the undelayed times to measure the batches
  // against.
  LineSchedule plain(kRate, {.pause = microseconds(1500)}, 9);
  const auto batched = Arrivals(line, 400);
  const auto sent = Arrivals(plain, 400);
  std::vector<int> split_after(4, 0);
  for (std::size_t b = 0; b < batched.size(); ++b) {
    ASSERT_TRUE(batched[b] && sent[b]);
    EXPECT_GE(*batched[b], *sent[b]);
    EXPECT_LT(*batched[b], *sent[b] + latency + milliseconds(1));
    if (b > 0) {
      EXPECT_GE(*batched[b], *batched[b - 1]);
    }
    // Leaving out a frame's last byte keeps the comparison within one frame, and also keeps b + 1
    // inside the vector at its end.
    if (b % 4 != 3 && *batched[b + 1] > *batched[b]) ++split_after[b % 4];
  }
  for (int i = 0; i < 3; ++i) EXPECT_GT(split_after[static_cast<std::size_t>(i)], 20) << i;
}

TEST(LineSchedule, LosesBytesAtTheChosenRateTheSameWayForTheSameSeed) {
  const LineTiming lossy{.loss = 0.1};
  LineSchedule a(kRate, lossy, 5);
  LineSchedule b(kRate, lossy, 5);
  LineSchedule c(kRate, lossy, 6);
  const auto from_a = Arrivals(a, 2500);
  EXPECT_EQ(from_a, Arrivals(b, 2500));
  EXPECT_NE(from_a, Arrivals(c, 2500));
  std::size_t lost = 0;
  for (const auto& at : from_a) lost += at ? 0u : 1u;
  // Of 10,000 bytes, between 800 and 1200 may be lost.
  EXPECT_NEAR(static_cast<double>(lost) / static_cast<double>(from_a.size()), 0.1, 0.02);
}

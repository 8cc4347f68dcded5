/*
 * Checks that FrameHistory returns the frames and times it was given, within the limits of its
 * compact form. Times are cut to a tenth of a millisecond and never run backwards, and servo
 * positions are held within seven bits. Once full, it drops the oldest frames a chunk at a time,
 * and indices count from the oldest frame still held. ExtremesOf must agree with a plain walk over
 * the same frames, wherever a run begins and ends among blocks and chunks.
 */
#include "plot/history/frame_history.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace {

using namespace std::chrono;
using Time = FrameHistory::Time;

const Time kStart = sys_days(year(2026) / 12 / 24) + hours(9);

// The line rate: a frame every 1/240 s.
Time FrameTime(std::size_t k) {
  // The product is formed in 64 bits before the division, so an hour of frames does not overflow
  // and the rounding does not add up.
  return kStart + duration_cast<Time::duration>(nanoseconds(std::int64_t(k) * 1'000'000'000 / 240));
}

// Spreads k over all fields so that a frame returned from the wrong place is noticed: k = 300
// gives 2100, 44, 1 and 98. The servo stays within 0 to 100 and so is held unchanged.
ShownFrame Numbered(std::size_t k) {
  return {static_cast<std::uint16_t>(k * 7), static_cast<std::uint8_t>(k),
          static_cast<std::uint8_t>(k >> 8), static_cast<std::int16_t>(k % 101)};
}

Time ToTick(Time t) {
  // Dividing and multiplying by 100 drops the last two digits of the microseconds: frame 1, at
  // 4166 us, becomes 4100 us.
  return kStart + floor<microseconds>(t - kStart) / 100 * 100;
}

TEST(FrameHistory, HoldsEachFrameWithItsTimeToATenthOfAMillisecond) {
  FrameHistory history;
  for (std::size_t k = 0; k < 3 * FrameHistory::kChunkFrames + 5; ++k)
    history.Append({FrameTime(k), Numbered(k)});
  ASSERT_EQ(history.Size(), 3 * FrameHistory::kChunkFrames + 5);
  // The first two frames, the last of one chunk and the first of the next, and the last frame in a
  // chunk that is only partly filled.
  for (std::size_t k : {std::size_t{0}, std::size_t{1}, FrameHistory::kChunkFrames - 1,
                        FrameHistory::kChunkFrames, 3 * FrameHistory::kChunkFrames + 4}) {
    const TimedFrame held = history.At(k);
    EXPECT_EQ(held.frame, Numbered(k)) << k;
    EXPECT_EQ(held.time, ToTick(FrameTime(k))) << k;
  }
}

// Servo positions are 0 to 100; anything else is held at the nearest it can be, not wrapped.
TEST(FrameHistory, ServoBeyondItsSevenBitsIsHeldAtTheEdge) {
  FrameHistory history;
  // The three frames have the same time, which is allowed; 300 is held as 127, the most that seven
  // bits can carry.
  for (const std::int16_t servo : {std::int16_t{100}, std::int16_t{-3}, std::int16_t{300}})
    history.Append({kStart, {65535, 255, 255, servo}});
  EXPECT_EQ(history.At(0).frame, (ShownFrame{65535, 255, 255, 100}));
  EXPECT_EQ(history.At(1).frame.servo, 0);
  EXPECT_EQ(history.At(2).frame.servo, 127);
}

TEST(FrameHistory, StaysInOrderOfTimeWhenTheClockIsSetBackAndAcrossLongSilences) {
  FrameHistory history;
  history.Append({kStart, Numbered(1)});
  history.Append({kStart - minutes(5), Numbered(2)});  // the clock set back
  history.Append({kStart + hours(3), Numbered(3)});    // beyond a chunk's reach of time
  history.Append({kStart + hours(3) + seconds(1), Numbered(4)});
  ASSERT_EQ(history.Size(), 4u);
  // The frame stamped five minutes earlier is held at the time of the one before it.
  EXPECT_EQ(history.TimeAt(1), kStart);
  EXPECT_EQ(history.TimeAt(2), kStart + hours(3));
  EXPECT_EQ(history.TimeAt(3), kStart + hours(3) + seconds(1));
  EXPECT_EQ(history.At(3).frame, Numbered(4));
  EXPECT_EQ(history.FirstAtOrAfter(kStart + hours(1)), 2u);
  // No frame is that late, so the answer is Size(), one past the last index.
  EXPECT_EQ(history.FirstAtOrAfter(kStart + hours(4)), 4u);
}

// More than the ring holds: the oldest go a chunk at a time, the newest are all there, and the
// memory stops growing at the limit.
TEST(FrameHistory, IsBoundedAndDropsTheOldestFirst) {
  FrameHistory history;
  // Two and a half chunks over the limit, so whole chunks have to go and the newest is left partly
  // filled.
  const std::size_t total = FrameHistory::kFrameLimit + FrameHistory::kChunkFrames * 5 / 2;
  std::size_t most_bytes = 0;
  for (std::size_t k = 0; k < total; ++k) {
    history.Append({FrameTime(k), Numbered(k)});
    if (k % 1024 == 0) most_bytes = std::max(most_bytes, history.BytesHeld());
  }
  EXPECT_LE(history.Size(), FrameHistory::kFrameLimit);
  EXPECT_GT(history.Size(), FrameHistory::kFrameLimit - FrameHistory::kChunkFrames);
  EXPECT_EQ(history.Appended(), total);
  // Appended() also counts the dropped frames, so the difference from Size() is the number of the
  // oldest frame left, now at index 0.
  const std::size_t oldest = total - history.Size();
  EXPECT_EQ(history.At(0).frame, Numbered(oldest));
  EXPECT_EQ(history.At(history.Size() - 1).frame, Numbered(total - 1));
  EXPECT_EQ(history.FirstAtOrAfter(FrameTime(0)), 0u);
  // The time must be cut to the tick first: a held time is at or before the true one, so asking
  // with the true time could skip the frame and give 11.
  EXPECT_EQ(history.FirstAtOrAfter(ToTick(FrameTime(oldest + 10))), 10u);
  // An hour at the line rate, in 8 bytes a frame and a little for the blocks.
  EXPECT_GE(FrameHistory::kFrameLimit, std::size_t{240} * 3600);
  EXPECT_LE(std::max(most_bytes, history.BytesHeld()), std::size_t{9} << 20);
}

TEST(FrameHistory, ExtremesOfAnyRunAreThoseOfItsFrames) {
  FrameHistory history;
  // A fixed seed repeats the same frames on each run. The servo is kept below 101 because a value
  // changed on the way in would no longer match frames.
  std::mt19937 random(7);
  std::vector<ShownFrame> frames;
  for (std::size_t k = 0; k < 2 * FrameHistory::kChunkFrames + 100; ++k) {
    frames.push_back({static_cast<std::uint16_t>(random()), static_cast<std::uint8_t>(random()),
                      static_cast<std::uint8_t>(random()),
                      static_cast<std::int16_t>(random() % 101)});
    history.Append({FrameTime(k), frames.back()});
  }
  const std::size_t chunk = FrameHistory::kChunkFrames;
  const std::size_t block = FrameHistory::kBlockFrames;
  // Each run includes its first index and excludes its last. They cover a single frame, whole
  // blocks, runs starting inside a block, and two frames on either side of a chunk's edge.
  const std::pair<std::size_t, std::size_t> runs[] = {
      {0, 1},
      {5, 6},
      {0, block},
      {1, block + 1},
      {block, 3 * block},
      {3, chunk},
      {chunk - 1, chunk + 1},
      {10, 2 * chunk + 99},
      {0, frames.size()},
      {chunk + 64, chunk + 127},
  };
  for (const auto& [first, last] : runs) {
    Extremes expected;
    for (std::size_t k = first; k < last; ++k) expected.Add(frames[k]);
    const Extremes held = history.ExtremesOf(first, last);
    EXPECT_EQ(held.low, expected.low) << first << ".." << last;
    EXPECT_EQ(held.high, expected.high) << first << ".." << last;
  }
}

}  // namespace

/*
 * Checks how ColumnsOf sums up a span of a FrameHistory into a fixed number of columns, each with
 * its lowest, highest, first and last readings. One suite hides two single-frame spikes in an hour
 * of still readings and looks for them at many spans and widths. The other tests compare columns
 * with a plain walk over the frames, and check when a column joins the one before it. A span
 * includes its start and excludes its end.
 */
#include "plot/history/column_extremes.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono;
using Time = FrameHistory::Time;

const Time kStart = sys_days(year(2026) / 12 / 24) + hours(9);
// The number of frames in an hour at 240 a second, 864000, not a duration.
constexpr std::size_t kHour = 240 * 3600;

Time FrameTime(std::size_t k) {
  // Multiplies before dividing, so rounding does not build up from frame to frame: frame 1 lies at
  // 4166666 ns and frame 240 at exactly one second.
  return kStart + duration_cast<Time::duration>(nanoseconds(std::int64_t(k) * 1'000'000'000 / 240));
}

// An hour of still readings at the line rate, but for one frame that jumps up and one that
// drops: each must show in exactly one column at any span that holds it, and nowhere else.
class OneFrameSpikes : public testing::Test {
 protected:
  static constexpr ShownFrame kStill{300, 120, 60, 50};
  static constexpr ShownFrame kUp{65535, 255, 255, 100};
  static constexpr ShownFrame kDown{0, 0, 0, 0};
  // The spikes are neighbours about 4.2 s before the end, so even the shortest span, 5 s, holds
  // both. They may share a column or fall in two. The numbers also serve as indices into the
  // history, which holds only while no frame has been dropped.
  static constexpr std::size_t kUpAt = kHour - 1000;
  static constexpr std::size_t kDownAt = kHour - 1001;

  // Filled once for the suite because it takes 864000 appends; the tests share the history and
  // must only read it.
  static void SetUpTestSuite() {
    for (std::size_t k = 0; k < kHour; ++k)
      history_.Append({FrameTime(k), k == kUpAt ? kUp : k == kDownAt ? kDown : kStill});
  }
  static FrameHistory history_;
};
FrameHistory OneFrameSpikes::history_;

TEST_F(OneFrameSpikes, ShowAtEverySpanAndWidth) {
  // One frame past the last, since the end of a span is excluded.
  const Time end = FrameTime(kHour);
  const seconds spans[] = {seconds(5),  seconds(10), seconds(60),
                           minutes(10), minutes(30), hours(1)};
  for (const seconds span : spans) {
    for (const std::size_t columns : {1u, 3u, 199u, 800u, 1601u, 3840u}) {
      const std::vector<Column> shown = ColumnsOf(history_, end - span, end, columns, seconds(1));
      int up = 0;
      int down = 0;
      for (const Column& column : shown) {
        // Wide pictures of short spans have empty columns: 5 s holds 1200 frames, fewer than 3840
        // columns.
        if (!column.any) continue;
        for (const Reading r : kReadings) {
          const auto i = static_cast<std::size_t>(r);
          const bool holds_up = column.extremes.high[i] == ValueOf(kUp, r);
          const bool holds_down = column.extremes.low[i] == ValueOf(kDown, r);
          up += holds_up;
          down += holds_down;
          if (holds_up || holds_down) continue;
          EXPECT_EQ(column.extremes.high[i], ValueOf(kStill, r));
          EXPECT_EQ(column.extremes.low[i], ValueOf(kStill, r));
        }
      }
      // kUp lies above kStill in all four readings and kDown below it, so a spike found in exactly
      // one column counts 4. A lost spike would give 0, and one shown in two columns 8.
      EXPECT_EQ(up, 4) << span.count() << " s in " << columns << " columns";
      EXPECT_EQ(down, 4) << span.count() << " s in " << columns << " columns";
    }
  }
}

// A span that ends before the spike must not show it, nor one that starts after.
TEST_F(OneFrameSpikes, StayOutOfSpansThatDoNotHoldThem) {
  // The first span ends at the very time of the drop, which is therefore left out, and the second
  // starts one frame after the jump. Asking the history for the times gives them as it holds them,
  // so the edges match exactly.
  const std::pair<Time, Time> spans[] = {
      {history_.TimeAt(kDownAt - 1200), history_.TimeAt(kDownAt)},
      {history_.TimeAt(kUpAt + 1), history_.TimeAt(kUpAt + 961)}};
  for (const auto& [start, end] : spans) {
    for (const Column& column : ColumnsOf(history_, start, end, 640, seconds(1))) {
      ASSERT_TRUE(column.any);  // some 1.5 frames a column: none is empty
      EXPECT_EQ(column.extremes.high, column.extremes.low);
      EXPECT_EQ(column.first, kStill);
    }
  }
}

// Narrow spans are walked frame by frame, wide ones summed up by blocks: either way a column
// holds exactly the frames whose time falls in it.
TEST(Columns, HoldTheFramesOfTheirTimeAtAnyDensity) {
  FrameHistory history;
  std::vector<TimedFrame> frames;
  // A fixed seed makes the readings the same on each run; the unsigned arithmetic wraps by
  // definition.
  std::uint32_t seed = 1;
  for (std::size_t k = 0; k < 3 * FrameHistory::kChunkFrames; ++k) {
    seed = seed * 1103515245 + 12345;
    frames.push_back(
        {FrameTime(k),
         {static_cast<std::uint16_t>(seed >> 8), static_cast<std::uint8_t>(seed >> 3), 1, 50}});
    history.Append(frames.back());
  }
  const Time first = history.TimeAt(0);
  // At 2 s in 1000 columns each is 2 ms wide, less than the 4.2 ms between frames, so many must be
  // empty; 51 s in one column is the other extreme.
  const std::pair<nanoseconds, std::size_t> cases[] = {{seconds(2), 1000}, {seconds(10), 200},
                                                       {seconds(50), 7},   {seconds(50), 93},
                                                       {seconds(51), 1},   {seconds(3), 2}};
  for (const auto& [span, columns] : cases) {
    // Starts between two frames, leaving out those at 0 and about 4.2 ms.
    const Time start = first + milliseconds(7);
    const std::vector<Column> shown = ColumnsOf(history, start, start + span, columns, seconds(1));
    std::vector<Column> expected(columns);
    for (std::size_t k = 0; k < history.Size(); ++k) {
      const TimedFrame held = history.At(k);
      if (held.time < start || held.time >= start + span) continue;
      // Whole-number division picks the column: with 10 s in 200 columns, a frame 120 ms after the
      // start gives 2.4 and belongs to column 2.
      const auto c =
          static_cast<std::size_t>(duration_cast<nanoseconds>(held.time - start).count() *
                                   static_cast<std::int64_t>(columns) / span.count());
      // Must come before any is set, or the first frame would never be recorded.
      if (!expected[c].any) expected[c].first = held.frame;
      expected[c].any = true;
      expected[c].extremes.Add(held.frame);
      expected[c].last = held.frame;
    }
    for (std::size_t c = 0; c < columns; ++c) {
      ASSERT_EQ(shown[c].any, expected[c].any) << span.count() << " ns, column " << c;
      EXPECT_EQ(shown[c].extremes.low, expected[c].extremes.low) << c;
      EXPECT_EQ(shown[c].extremes.high, expected[c].extremes.high) << c;
      EXPECT_EQ(shown[c].first, expected[c].first) << c;
      EXPECT_EQ(shown[c].last, expected[c].last) << c;
    }
  }
}

TEST(Columns, JoinNeighboursButNotAcrossASilence) {
  FrameHistory history;
  history.Append({kStart, {1, 1, 1, 1}});
  history.Append({kStart + milliseconds(500), {2, 2, 2, 2}});
  history.Append({kStart + seconds(5), {3, 3, 3, 3}});  // after 4.5 s of nothing
  const std::vector<Column> shown =
      ColumnsOf(history, kStart, kStart + seconds(10), 10, seconds(1));
  ASSERT_TRUE(shown[0].any);
  ASSERT_TRUE(shown[5].any);
  EXPECT_FALSE(shown[0].joins_previous);
  EXPECT_EQ(shown[0].first.sonar, 1);
  EXPECT_EQ(shown[0].last.sonar, 2);  // the first 1 s column holds both
  // The frames on either side are 4.5 s apart, longer than the one second passed as the last
  // argument.
  EXPECT_FALSE(shown[5].joins_previous);
  for (std::size_t c : {1u, 2u, 3u, 4u, 6u, 9u}) EXPECT_FALSE(shown[c].any) << c;

  const std::vector<Column> finer = ColumnsOf(history, kStart, kStart + seconds(1), 4, seconds(1));
  EXPECT_TRUE(finer[2].any);
  // Each column is 250 ms wide, so the frame at 500 ms is in column 2. Column 1 is empty, yet the
  // two are joined because only half a second lies between their frames.
  EXPECT_TRUE(finer[2].joins_previous);
}

}  // namespace

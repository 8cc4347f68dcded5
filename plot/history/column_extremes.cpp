#include "plot/history/column_extremes.h"

namespace {

using Time = FrameHistory::Time;
using std::chrono::nanoseconds;

// A span where a column holds fewer frames than this on average is walked frame by frame;
// a wider one is summed up by the blocks' extremes, column by column.
constexpr std::size_t kWalkedFramesPerColumn = 2 * FrameHistory::kBlockFrames;

// Column c holds the frames of [start + ceil(c * span / columns), the same for c + 1): what
// floor((t - start) * columns / span) gives for a time t, so both ways agree to the nanosecond.
// In 128 bits where there are: a span of days in thousands of columns goes beyond 64.
#ifdef __SIZEOF_INT128__
using Wide = __int128;
#else
using Wide = long double;
#endif
class ColumnGrid {
 public:
  ColumnGrid(Time start, Time end, std::size_t columns)
      : start_(start),
        span_(std::chrono::duration_cast<nanoseconds>(end - start).count()),
        columns_(static_cast<std::int64_t>(columns)) {}

  std::size_t ColumnOf(Time t) const {
    const auto d = std::chrono::duration_cast<nanoseconds>(t - start_).count();
    return static_cast<std::size_t>(static_cast<Wide>(d) * columns_ / span_);
  }
  Time Boundary(std::size_t c) const {
    const Wide scaled = static_cast<Wide>(span_) * static_cast<std::int64_t>(c);
    const auto d = static_cast<std::int64_t>((scaled + columns_ - 1) / columns_);
    return start_ + std::chrono::duration_cast<Time::duration>(nanoseconds(d));
  }

 private:
  Time start_;
  std::int64_t span_;
  std::int64_t columns_;
};

// Where a column begins; the next column's first frame is usually a few frames on, so it is
// walked to before it is searched for.
std::size_t FirstFrom(const FrameHistory& history, std::size_t from, Time time) {
  constexpr int kWalk = 8;
  for (int step = 0; step < kWalk; ++step, ++from) {
    if (from >= history.Size() || history.TimeAt(from) >= time) return from;
  }
  return history.FirstAtOrAfter(time);
}

void Walk(const FrameHistory& history, std::size_t first, std::size_t last, const ColumnGrid& grid,
          nanoseconds longest_join, std::vector<Column>& out) {
  bool seen = false;
  Time previous{};
  // The column's end is worked out once a column rather than a column for every frame.
  std::size_t c = 0;
  Time column_end{};
  history.ForEach(first, last, [&](const TimedFrame& frame) {
    if (!seen || frame.time >= column_end) {
      c = grid.ColumnOf(frame.time);
      column_end = grid.Boundary(c + 1);
    }
    Column& column = out[c];
    if (!column.any) {
      column.any = true;
      column.first = frame.frame;
      column.joins_previous = seen && frame.time - previous <= longest_join;
    }
    column.extremes.Add(frame.frame);
    column.last = frame.frame;
    previous = frame.time;
    seen = true;
  });
}

void SumUpByBlocks(const FrameHistory& history, std::size_t first, const ColumnGrid& grid,
                   nanoseconds longest_join, std::vector<Column>& out) {
  bool seen = false;
  std::size_t previous_last = 0;
  for (std::size_t c = 0; c < out.size() && first < history.Size(); ++c) {
    const std::size_t next = FirstFrom(history, first, grid.Boundary(c + 1));
    if (next > first) {
      Column& column = out[c];
      column.any = true;
      column.extremes = history.ExtremesOf(first, next);
      column.first = history.At(first).frame;
      column.last = history.At(next - 1).frame;
      column.joins_previous =
          seen && history.TimeAt(first) - history.TimeAt(previous_last) <= longest_join;
      seen = true;
      previous_last = next - 1;
    }
    first = next;
  }
}

}  // namespace

std::vector<Column> ColumnsOf(const FrameHistory& history, Time start, Time end,
                              std::size_t columns, nanoseconds longest_join) {
  std::vector<Column> out(columns);
  if (columns == 0 || end <= start || history.Empty()) return out;
  const ColumnGrid grid(start, end, columns);
  const std::size_t first = history.FirstAtOrAfter(start);
  const std::size_t last = history.FirstAtOrAfter(end);
  if (last - first <= columns * kWalkedFramesPerColumn)
    Walk(history, first, last, grid, longest_join, out);
  else
    SumUpByBlocks(history, first, grid, longest_join, out);
  return out;
}

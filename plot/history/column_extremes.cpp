#include "plot/history/column_extremes.h"

namespace {

using Time = FrameHistory::Time;

// Where a column begins; the next column's first frame is usually a few frames on, so it is
// walked to before it is searched for.
std::size_t FirstFrom(const FrameHistory& history, std::size_t from, Time time) {
  constexpr int kWalk = 8;
  for (int step = 0; step < kWalk; ++step, ++from) {
    if (from >= history.Size() || history.TimeAt(from) >= time) return from;
  }
  return history.FirstAtOrAfter(time);
}

}  // namespace

std::vector<Column> ColumnsOf(const FrameHistory& history, Time start, Time end,
                              std::size_t columns, std::chrono::nanoseconds longest_join) {
  std::vector<Column> out(columns);
  if (columns == 0 || end <= start || history.Empty()) return out;
  const auto span = end - start;
  const auto boundary = [&](std::size_t c) {
    return start + span * static_cast<std::int64_t>(c) / static_cast<std::int64_t>(columns);
  };
  std::size_t first = history.FirstAtOrAfter(start);
  bool seen = false;
  std::size_t previous_last = 0;
  for (std::size_t c = 0; c < columns && first < history.Size(); ++c) {
    const std::size_t next = FirstFrom(history, first, boundary(c + 1));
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
  return out;
}

#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "plot/history/frame_history.h"

// What one pixel column of the chart shows: the extremes of every frame whose time falls in it,
// so that a frame that stands out is drawn at any span, and the first and last frame, which the
// lines to the neighbouring columns join.
struct Column {
  bool any = false;  // no frame fell in the column
  Extremes extremes;
  ShownFrame first;
  ShownFrame last;
  // A line joins this column's first frame to the last of the nearest column before it that has
  // frames, unless the line was silent for longer than the gap given.
  bool joins_previous = false;
};

// The span [start, end) cut into `columns` columns of equal time.
std::vector<Column> ColumnsOf(const FrameHistory& history, FrameHistory::Time start,
                              FrameHistory::Time end, std::size_t columns,
                              std::chrono::nanoseconds longest_join);

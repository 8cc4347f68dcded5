/*
 * Starts with the log header, then adds a row per frame from the first at or after start until one
 * reaches end.
 */
#include "plot/history/span_csv.h"

#include "recording/log_row_format.h"

std::string SpanCsv(const FrameHistory& history, FrameHistory::Time start, FrameHistory::Time end) {
  std::string csv(kLogHeader);
  LogRowFormat format;
  for (std::size_t i = history.FirstAtOrAfter(start); i < history.Size(); ++i) {
    const TimedFrame frame = history.At(i);
    if (frame.time >= end) break;
    format.Append(frame, csv);
  }
  return csv;
}

#pragma once

#include <string>

#include "plot/history/frame_history.h"

// The frames of [start, end) as a log file has them: its header line, then one row per frame
// in the rows of --log.
std::string SpanCsv(const FrameHistory& history, FrameHistory::Time start, FrameHistory::Time end);

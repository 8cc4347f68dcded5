#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/board_sim/telemetry_frame.h"

// A log that servo-panel --log writes, read back: CSV with the header line
// "time,sonar,infrared,pulse,servo" and one row per frame, such as
//   2026-12-23T16:05:09.123+01:00,308,7,100,50
// The time is local with its UTC offset, so a log taken across a change of summer time still
// reads in order.
using LogTime = std::chrono::sys_time<std::chrono::nanoseconds>;

struct LoggedFrame {
  LogTime time;  // UTC
  TelemetryFrame frame;
  std::size_t line;        // counted from 1
  std::int16_t servo = 0;  // the position of SERVO when the frame was shown
};

struct MalformedLine {
  std::size_t line;
  std::string reason;
};

struct FrameLog {
  std::vector<LoggedFrame> frames;  // in the order of the file
  std::vector<MalformedLine> malformed;
  // Set when reading stopped before the end: the line at which it gave up, and why.
  std::optional<MalformedLine> stopped;
};

inline constexpr std::string_view kFrameLogHeader = "time,sonar,infrared,pulse,servo";
// A row is some 45 characters; a line far longer is no row (a binary file, /dev/zero), and is
// not read to its end.
inline constexpr std::size_t kLongestLine = 512;
// Past this many malformed lines the file is taken for something other than a log.
inline constexpr std::size_t kMostMalformedLines = 10;

// One row, or nullopt with the reason in `reason`.
std::optional<LoggedFrame> ParseFrameLogRow(std::string_view row, std::size_t line,
                                            std::string& reason);

// "2026-12-23T16:05:09.123+01:00" (or with Z for UTC; any number of fraction digits, or none).
// Years from 1970 to 2199 only: a log is written by a clock of this era, and nanoseconds from
// 1970 reach no further than 2262.
std::optional<LogTime> ParseLogTime(std::string_view text);

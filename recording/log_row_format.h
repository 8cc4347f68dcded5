#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "panel/shown_frame.h"

inline constexpr std::string_view kLogHeader = "time,sonar,infrared,pulse,servo\n";

// Appends one CSV row: local time with milliseconds and the UTC offset, then the readings and
// the servo position, e.g. "2026-12-23T16:05:09.123+01:00,308,7,100,50\n". A frame that the
// count was moved for comes after a comment line that says so, with the same time and no comma
// ("# 2026-12-23T16:05:09.123+01:00 readings were out of step by 2 bytes: realigned"): a
// spreadsheet shows it as one cell of text, tools that read CSV comments skip it, and so does
// servo-board-sim --replay. The local date, time
// and offset are worked out once a second rather than for every row.
class LogRowFormat {
 public:
  void Append(const TimedFrame& row, std::string& out);

 private:
  std::chrono::sys_seconds second_{std::chrono::sys_seconds::min()};
  std::string local_second_;  // "2026-12-23T16:05:09"
  std::string offset_;        // "+01:00"
};

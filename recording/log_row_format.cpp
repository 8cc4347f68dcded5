/*
 * Turns a shown frame into log text, appending to the caller's string so that one buffer can
 * gather many rows. Append() keeps the calendar text and UTC offset of the last second it
 * formatted and adds only milliseconds and readings while that second lasts. A realigned frame
 * yields two lines, both stamped from the same values.
 */
#include "recording/log_row_format.h"

#include <array>
#include <charconv>
#include <cstdio>
#include <ctime>

#include "panel/frame_aligner.h"

namespace {

using namespace std::chrono;

// The local calendar time of `t` and its offset east of UTC in seconds.
std::tm LocalTime(std::time_t t, long& offset_seconds) {
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &t);
  std::tm as_utc = local;
  // Reading the local fields as if they were UTC makes the difference the offset: 16:05 local at
  // 15:05 UTC gives 3600.
  offset_seconds = static_cast<long>(_mkgmtime(&as_utc) - t);
#else
  localtime_r(&t, &local);
  offset_seconds = local.tm_gmtoff;
#endif
  return local;
}

template <typename Number>
void AppendNumber(std::string& out, Number n) {
  std::array<char, 8> digits{};
  const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), n).ptr;
  // std::to_chars writes no terminating null, so its end pointer bounds the append.
  out.append(digits.data(), end);
}

}  // namespace

void LogRowFormat::Append(const TimedFrame& row, std::string& out) {
  // floor, unlike a truncating cast, keeps the remainder within 0 to 999 ms even before 1970.
  const auto second = floor<seconds>(row.time);
  // Inequality also catches a clock set back.
  if (second != second_) {
    second_ = second;
    long offset = 0;
    const std::tm local = LocalTime(system_clock::to_time_t(second), offset);
    // Room for any int the compiler sees, though the fields are never that long.
    std::array<char, 80> text{};
    std::snprintf(text.data(), text.size(), "%04d-%02d-%02dT%02d:%02d:%02d", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    local_second_ = text.data();
    // The sign is printed separately, so -12600 s becomes 210 minutes and "-03:30".
    const long minutes_east = (offset < 0 ? -offset : offset) / 60;
    std::snprintf(text.data(), text.size(), "%c%02ld:%02ld", offset < 0 ? '-' : '+',
                  minutes_east / 60, minutes_east % 60);
    offset_ = text.data();
  }
  const auto millis = duration_cast<milliseconds>(row.time - second).count();
  const auto append_time = [&] {
    out += local_second_;
    out += '.';
    out += static_cast<char>('0' + millis / 100);
    out += static_cast<char>('0' + millis / 10 % 10);
    out += static_cast<char>('0' + millis % 10);
    out += offset_;
  };
  if (row.realigned_by != 0) {
    out += "# ";
    append_time();
    out += ' ';
    out += RealignmentMessage(row.realigned_by);
    out += '\n';
  }
  append_time();
  out += ',';
  AppendNumber(out, row.frame.sonar);
  out += ',';
  AppendNumber(out, static_cast<unsigned>(row.frame.infrared));
  out += ',';
  AppendNumber(out, static_cast<unsigned>(row.frame.pulse));
  out += ',';
  AppendNumber(out, row.frame.servo);
  out += '\n';
}

/*
 * Turns one row of log text into a LoggedFrame, or into the reason why it is none.
 * ParseFrameLogRow splits the row, has ParseLogTime read the first field and checks the four
 * numbers against their ranges. The Take functions work in a chain on one string_view: each cuts
 * what it has read off the front, and the time counts only if nothing is left over. TakeChar
 * leaves the text alone when it fails, which lets TakeOffset try one sign after another; after
 * other failures the caller gives up.
 */
#include "tools/board_sim/frame_log.h"

#include <array>
#include <charconv>
#include <cstdint>

namespace {

using namespace std::chrono;

constexpr std::size_t kFields = 5;
constexpr std::uint32_t kServoMax = 100;  // the panel's scroll bar runs from 0 to 100
constexpr std::uint32_t kFirstYear = 1970;
constexpr std::uint32_t kLastYear = 2199;

// The whole text must be digits: from_chars takes no sign or leading space for an unsigned value,
// and stopping short of the end counts as failure, so "-1", "12 " and "4294967296" (too big for 32
// bits) are all refused, while "007" is 7.
std::optional<std::uint32_t> Digits(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Cuts `count` characters off the front of `text` as a number, or fails.
std::optional<int> TakeDigits(std::string_view& text, std::size_t count) {
  if (text.size() < count) return std::nullopt;
  for (std::size_t i = 0; i < count; ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
  }
  const auto value = Digits(text.substr(0, count));
  text.remove_prefix(count);
  if (!value) return std::nullopt;
  return static_cast<int>(*value);
}

bool TakeChar(std::string_view& text, char c) {
  if (text.empty() || text.front() != c) return false;
  text.remove_prefix(1);
  return true;
}

// No dot means a whole second, but a dot needs at least one digit after it. The first digit is
// worth 100,000,000 ns and each further one a tenth of that, so .123 gives 123,000,000.
std::optional<nanoseconds> TakeFraction(std::string_view& text) {
  if (!TakeChar(text, '.')) return nanoseconds(0);
  std::int64_t nanos = 0;
  std::int64_t scale = 100'000'000;
  std::size_t digits = 0;
  while (!text.empty() && text.front() >= '0' && text.front() <= '9') {
    nanos += (text.front() - '0') * scale;
    scale /= 10;
    text.remove_prefix(1);
    if (++digits > 9) return std::nullopt;
  }
  if (digits == 0) return std::nullopt;
  return nanoseconds(nanos);
}

// The sign covers hours and minutes together: "+01:00" gives 60 minutes and "-03:30" gives -210.
std::optional<minutes> TakeOffset(std::string_view& text) {
  if (TakeChar(text, 'Z')) return minutes(0);
  const bool ahead = TakeChar(text, '+');
  if (!ahead && !TakeChar(text, '-')) return std::nullopt;
  const auto h = TakeDigits(text, 2);
  if (!h || !TakeChar(text, ':')) return std::nullopt;
  const auto m = TakeDigits(text, 2);
  if (!m || *h > 23 || *m > 59) return std::nullopt;
  const minutes offset = hours(*h) + minutes(*m);
  return ahead ? offset : -offset;
}

// The fields of one CSV row; a field in double quotes has them taken off.
std::optional<std::array<std::string_view, kFields>> SplitFields(std::string_view row) {
  std::array<std::string_view, kFields> fields;
  std::size_t count = 0;
  for (;;) {
    const std::size_t comma = row.find(',');
    std::string_view field = row.substr(0, comma);
    if (field.size() >= 2 && field.front() == '"' && field.back() == '"') {
      field = field.substr(1, field.size() - 2);
    }
    // Tested before the store, so that a sixth field is refused instead of being written past the
    // array. Too few fields are caught after the loop; an empty row counts as one empty field.
    if (count == kFields) return std::nullopt;
    fields[count++] = field;
    if (comma == std::string_view::npos) break;
    row.remove_prefix(comma + 1);
  }
  if (count != kFields) return std::nullopt;
  return fields;
}

// Returns the complaint, or an empty string when all is well; `value` is written only in that
// case.
std::string InRange(std::string_view name, std::string_view text, std::uint32_t most,
                    std::uint32_t& value) {
  const auto number = Digits(text);
  if (!number || *number > most) {
    return std::string(name) + " is not a whole number from 0 to " + std::to_string(most) + ": \"" +
           std::string(text) + "\"";
  }
  value = *number;
  return {};
}

}  // namespace

std::optional<LogTime> ParseLogTime(std::string_view text) {
  const auto y = TakeDigits(text, 4);
  if (!y || !TakeChar(text, '-')) return std::nullopt;
  const auto mo = TakeDigits(text, 2);
  if (!mo || !TakeChar(text, '-')) return std::nullopt;
  const auto d = TakeDigits(text, 2);
  if (!d || !TakeChar(text, 'T')) return std::nullopt;
  const auto h = TakeDigits(text, 2);
  if (!h || !TakeChar(text, ':')) return std::nullopt;
  const auto mi = TakeDigits(text, 2);
  if (!mi || !TakeChar(text, ':')) return std::nullopt;
  const auto s = TakeDigits(text, 2);
  if (!s) return std::nullopt;
  const auto fraction = TakeFraction(text);
  if (!fraction) return std::nullopt;
  const auto offset = TakeOffset(text);
  if (!offset || !text.empty()) return std::nullopt;

  const year_month_day date{year(*y), month(static_cast<unsigned>(*mo)),
                            day(static_cast<unsigned>(*d))};
  // The year must be checked before the sum below, where a year such as 9999 would overflow the
  // nanoseconds. The limit is on the year as written, so an offset may still carry the UTC time
  // just over its edge.
  if (*y < static_cast<int>(kFirstYear) || *y > static_cast<int>(kLastYear)) return std::nullopt;
  // ok() knows the length of each month and refuses 30 February. A leap second written as 60 is
  // refused too.
  if (!date.ok() || *h > 23 || *mi > 59 || *s > 59) return std::nullopt;
  const LogTime local_as_utc = sys_days(date) + hours(*h) + minutes(*mi) + seconds(*s) + *fraction;
  // The offset says how far local time is ahead of UTC, so it is taken away: 16:05:09+01:00
  // becomes 15:05:09.
  return local_as_utc - *offset;
}

std::optional<LoggedFrame> ParseFrameLogRow(std::string_view row, std::size_t line,
                                            std::string& reason) {
  const auto fields = SplitFields(row);
  if (!fields) {
    reason = "not the five fields " + std::string(kFrameLogHeader);
    return std::nullopt;
  }
  const auto time = ParseLogTime((*fields)[0]);
  // The year is read a second time only to choose the better message: a time that starts "1969-"
  // is told about the range, whatever follows it.
  const auto year = Digits((*fields)[0].substr(0, 4));
  if (!time && year && (*fields)[0].size() > 4 && (*fields)[0][4] == '-' &&
      (*year < kFirstYear || *year > kLastYear)) {
    reason = "time is out of range, years " + std::to_string(kFirstYear) + " to " +
             std::to_string(kLastYear) + " only: \"" + std::string((*fields)[0]) + "\"";
    return std::nullopt;
  }
  if (!time) {
    reason =
        "time is not like 2026-12-23T16:05:09.123+01:00: \"" + std::string((*fields)[0]) + "\"";
    return std::nullopt;
  }
  std::uint32_t sonar = 0;
  std::uint32_t infrared = 0;
  std::uint32_t pulse = 0;
  std::uint32_t servo = 0;
  // All four checks run before the loop starts, since they fill its list; the loop then reports
  // the first problem in column order.
  for (const std::string& problem : {InRange("sonar", (*fields)[1], 65535, sonar),
                                     InRange("infrared", (*fields)[2], 255, infrared),
                                     InRange("pulse", (*fields)[3], 255, pulse),
                                     InRange("servo", (*fields)[4], kServoMax, servo)}) {
    if (!problem.empty()) {
      reason = problem;
      return std::nullopt;
    }
  }
  // The casts lose nothing, because InRange has held each number to what its type can carry.
  return LoggedFrame{
      *time,
      TelemetryFrame::Make(static_cast<std::uint16_t>(sonar), static_cast<std::uint8_t>(infrared),
                           static_cast<std::uint8_t>(pulse)),
      line, static_cast<std::int16_t>(servo)};
}

/*
 * Checks the exact text that LogRowFormat appends for a frame, with the local time zone pinned so
 * that the expected offsets hold on any machine. Each test sets a zone through InTimeZone, builds
 * a formatter and compares whole rows, newlines included.
 */
#include "recording/log_row_format.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <ctime>
#include <optional>
#include <string>
#include <vector>

using namespace std::chrono;

namespace {

// Runs the test body in a time zone given as a POSIX TZ rule, which needs no zone database.
class InTimeZone {
 public:
  // The old value is copied before setenv(), which may invalidate the pointer from getenv().
  // tzset() makes the C library take up the new rule.
  explicit InTimeZone(const char* tz) {
    if (const char* old = std::getenv("TZ")) old_ = old;
    setenv("TZ", tz, 1);
    tzset();
  }
  ~InTimeZone() {
    // A variable that was unset is unset again, not left as an empty string.
    if (old_) {
      setenv("TZ", old_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  std::optional<std::string> old_;
};

system_clock::time_point Utc(int y, unsigned mo, unsigned d, int h, int mi, int s, int ms) {
  return sys_days(year(y) / month(mo) / day(d)) + hours(h) + minutes(mi) + seconds(s) +
         milliseconds(ms);
}

std::string Row(LogRowFormat& format, system_clock::time_point t, ShownFrame frame) {
  std::string out;
  format.Append({t, frame}, out);
  return out;
}

}  // namespace

TEST(LogRowFormat, WritesLocalTimeWithMillisecondsAndOffsetThenTheReadings) {
  // POSIX rules count offsets westwards, so CET-1 is one hour east of UTC and prints as +01:00.
  InTimeZone berlin("CET-1CEST,M3.5.0,M10.5.0/3");
  LogRowFormat format;
  EXPECT_EQ(Row(format, Utc(2026, 12, 23, 15, 5, 9, 123), {308, 7, 100, 50}),
            "2026-12-23T16:05:09.123+01:00,308,7,100,50\n");
  EXPECT_EQ(Row(format, Utc(2026, 12, 23, 15, 5, 9, 7), {65535, 255, 255, 100}),
            "2026-12-23T16:05:09.007+01:00,65535,255,255,100\n");
  EXPECT_EQ(Row(format, Utc(2026, 12, 23, 15, 5, 10, 0), {0, 0, 0, 0}),
            "2026-12-23T16:05:10.000+01:00,0,0,0,0\n");
  // Summer time, and the night it ends: the same local hour twice, told apart by the offset.
  EXPECT_EQ(Row(format, Utc(2026, 7, 1, 10, 0, 0, 999), {1, 2, 3, 4}),
            "2026-07-01T12:00:00.999+02:00,1,2,3,4\n");
  EXPECT_EQ(Row(format, Utc(2026, 10, 25, 0, 30, 0, 0), {1, 2, 3, 4}),
            "2026-10-25T02:30:00.000+02:00,1,2,3,4\n");
  // Summer time ends at 03:00 local, 01:00 UTC. 00:30 UTC is before that, 00:30 + 2 h = 02:30;
  // 01:30 UTC is after it, 01:30 + 1 h = 02:30. One formatter writes both rows, so an offset kept
  // from the row before would fail here.
  EXPECT_EQ(Row(format, Utc(2026, 10, 25, 1, 30, 0, 0), {1, 2, 3, 4}),
            "2026-10-25T02:30:00.000+01:00,1,2,3,4\n");
}

// The mark stays one comma-free cell for a spreadsheet and a comment for a CSV reader.
TEST(LogRowFormat, AFrameTheCountMovedForComesAfterACommentThatSaysSo) {
  InTimeZone berlin("CET-1CEST,M3.5.0,M10.5.0/3");
  LogRowFormat format;
  std::string out;
  format.Append({Utc(2026, 12, 23, 15, 5, 9, 123), {266, 7, 100, 50}, 2}, out);
  // Without a count the frame gets its row alone. Both calls share one string, so Append() has to
  // add to it, not replace it.
  format.Append({Utc(2026, 12, 23, 15, 5, 9, 152), {266, 7, 101, 50}}, out);
  EXPECT_EQ(out,
            "# 2026-12-23T16:05:09.123+01:00 readings were out of step by 2 bytes: realigned\n"
            "2026-12-23T16:05:09.123+01:00,266,7,100,50\n"
            "2026-12-23T16:05:09.152+01:00,266,7,101,50\n");
}

TEST(LogRowFormat, OffsetsWestOfUtcAndOfHalfHours) {
  {
    InTimeZone newfoundland("NST3:30NDT,M3.2.0,M11.1.0");
    LogRowFormat format;
    // 15:05 less 3 h 30 min is 11:35; the half hour must keep the sign of the whole offset.
    EXPECT_EQ(Row(format, Utc(2026, 12, 23, 15, 5, 9, 123), {1, 2, 3, 4}),
              "2026-12-23T11:35:09.123-03:30,1,2,3,4\n");
  }
  {
    InTimeZone utc("UTC0");
    LogRowFormat format;
    // The last millisecond of the year must not round up into the next.
    EXPECT_EQ(Row(format, Utc(2026, 12, 31, 23, 59, 59, 999), {1, 2, 3, 4}),
              "2026-12-31T23:59:59.999+00:00,1,2,3,4\n");
  }
}

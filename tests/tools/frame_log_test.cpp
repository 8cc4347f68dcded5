/*
 * Checks the reading of frame logs from the smallest piece up: ParseLogTime for one time,
 * ParseFrameLogRow for one line and ReadFrameLog for a whole stream. The two parsers answer
 * nullopt for bad input, and the row parser also gives a reason. The reader sorts lines into
 * frames and malformed ones, each with its line number, and ends early with `stopped` set when a
 * line is too long. Expected times come from Utc, which does not use the parser under test.
 */
#include "tools/board_sim/frame_log.h"

#include "tools/board_sim/frame_log_reader.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

using namespace std::chrono;

namespace {

// Builds the instant from days since 1970 plus the time of day, with no time zone involved, so the
// expected values are the same on every machine.
LogTime Utc(int y, unsigned mo, unsigned d, int h, int mi, int s, int ms) {
  return sys_days(year(y) / month(mo) / day(d)) + hours(h) + minutes(mi) + seconds(s) +
         milliseconds(ms);
}

}  // namespace

TEST(FrameLog, TimesCarryTheirOffsetToUtc) {
  struct Case {
    const char* text;
    LogTime utc;
  };
  // The offset is taken away to reach UTC: 16:05 at +01:00 is 15:05, 16:05 at -05:30 is 21:35, and
  // 00:30 at +01:00 falls on the day before. The fraction may be missing or short, and .5 means
  // 500 ms.
  const std::vector<Case> kCases = {
      {"2026-12-23T16:05:09.123+01:00", Utc(2026, 12, 23, 15, 5, 9, 123)},
      {"2026-12-23T16:05:09.123-05:30", Utc(2026, 12, 23, 21, 35, 9, 123)},
      {"2026-12-23T00:30:00.000+01:00", Utc(2026, 12, 22, 23, 30, 0, 0)},
      {"2024-02-29T23:59:59.999Z", Utc(2024, 2, 29, 23, 59, 59, 999)},
      {"2026-03-29T02:00:00+00:00", Utc(2026, 3, 29, 2, 0, 0, 0)},
      {"2026-01-01T00:00:00.5+00:00", Utc(2026, 1, 1, 0, 0, 0, 500)},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(ParseLogTime(c.text), c.utc) << c.text;
  }
  // Summer time ends: the same local hour twice, told apart by the offset.
  EXPECT_LT(ParseLogTime("2026-10-25T02:30:00.000+02:00"),
            ParseLogTime("2026-10-25T02:10:00.000+01:00"));
}

TEST(FrameLog, TimesAtTheEndsOfTheRangeAreKept) {
  EXPECT_EQ(ParseLogTime("1970-01-01T00:00:00Z"), LogTime{});
  // In UTC this is 23:58:59.999999999 on 1 January 2200. It is still accepted, so the limit on the
  // year applies to the date as written and not to the instant.
  const auto latest = ParseLogTime("2199-12-31T23:59:59.999999999-23:59");
  ASSERT_TRUE(latest);
  // Had the sum of nanoseconds overflowed, the result would not come out later than this plain
  // time in the same year.
  EXPECT_GT(*latest, *ParseLogTime("2199-12-31T23:59:59Z"));
}

TEST(FrameLog, RefusesTimesThatAreNotOneInstant) {
  // Besides wrong shapes the list has dates and times that do not exist, such as 30 February, hour
  // 24 and second 61. Ten fractional digits are refused, where the test above has nine accepted.
  for (const char* text : {
           "",
           "2026-12-23 16:05:09.123+01:00",
           "2026-12-23T16:05:09.123",
           "2026-12-23T16:05:09.123+0100",
           "2026-02-30T16:05:09.123+01:00",
           "2026-13-01T16:05:09.123+01:00",
           "2026-12-23T24:00:00.000+01:00",
           "2026-12-23T16:60:09.123+01:00",
           "2026-12-23T16:05:61.123+01:00",
           "2026-12-23T16:05:09.+01:00",
           "2026-12-23T16:05:09.1234567891+01:00",
           "2026-12-23T16:05:09.123+24:00",
           "2026-12-23T16:05:09.123+01:00x",
           "26-12-23T16:05:09.123+01:00",
           "2026-1a-23T16:05:09.123+01:00",
           // Beyond what nanoseconds from 1970 hold, or what a clock of this era writes.
           "0001-01-01T00:00:00.000+01:00",
           "9999-12-31T23:59:59.999-12:00",
           "1969-12-31T23:59:59.999Z",
           "2200-01-01T00:00:00Z",
       }) {
    EXPECT_EQ(ParseLogTime(text), std::nullopt) << text;
  }
}

TEST(FrameLog, ARowIsAFrameWithAllFieldsInRange) {
  std::string reason;
  // The 7 is the line number supplied by the caller. It is not in the text, and the parser only
  // passes it on in the row.
  const auto row = ParseFrameLogRow("2026-12-23T16:05:09.123+01:00,65535,255,0,100", 7, reason);
  ASSERT_TRUE(row.has_value()) << reason;
  // The three readings are at the ends of their ranges. The servo field, here at its highest value
  // of 100, is checked but is no part of the frame.
  EXPECT_EQ(row->frame, TelemetryFrame::Make(65535, 255, 0));
  EXPECT_EQ(row->line, 7u);
  EXPECT_EQ(row->time, Utc(2026, 12, 23, 15, 5, 9, 123));

  // RFC 4180 allows any field in double quotes, as spreadsheets save them.
  const auto quoted =
      ParseFrameLogRow("\"2026-12-23T16:05:09.123+01:00\",\"308\",7,100,50", 1, reason);
  ASSERT_TRUE(quoted.has_value()) << reason;
  EXPECT_EQ(quoted->frame, TelemetryFrame::Make(308, 7, 100));
}

TEST(FrameLog, MalformedRowsSayWhatIsWrong) {
  struct Case {
    const char* row;
    const char* reason_mentions;
  };
  // A number may hold digits only, so a sign, an exponent, a space or a decimal point is refused.
  // 65536, 256 and 101 are the first values past each range. Every row has a single fault, so the
  // reason must name that field; the row with semicolons counts as one field.
  const std::vector<Case> kCases = {
      {"2026-12-23T16:05:09.123+01:00,65536,7,100,50", "sonar"},
      {"2026-12-23T16:05:09.123+01:00,-1,7,100,50", "sonar"},
      {"2026-12-23T16:05:09.123+01:00,3e2,7,100,50", "sonar"},
      {"2026-12-23T16:05:09.123+01:00, 308,7,100,50", "sonar"},
      {"2026-12-23T16:05:09.123+01:00,,7,100,50", "sonar"},
      {"2026-12-23T16:05:09.123+01:00,308,256,100,50", "infrared"},
      {"2026-12-23T16:05:09.123+01:00,308,7.5,100,50", "infrared"},
      {"2026-12-23T16:05:09.123+01:00,308,7,999999999999,50", "pulse"},
      {"2026-12-23T16:05:09.123+01:00,308,7,abc,50", "pulse"},
      {"2026-12-23T16:05:09.123+01:00,308,7,100,101", "servo"},
      {"2026-12-23T16:05:09.123+01:00,308,7,100,", "servo"},
      {"yesterday,308,7,100,50", "time"},
      {"2026-12-23T16:05:09.123+01:00,308,7,100", "five fields"},
      {"2026-12-23T16:05:09.123+01:00,308,7,100,50,1", "five fields"},
      {"2026-12-23T16:05:09.123+01:00;308;7;100;50", "five fields"},
  };
  for (const Case& c : kCases) {
    std::string reason;
    EXPECT_EQ(ParseFrameLogRow(c.row, 1, reason), std::nullopt) << c.row;
    EXPECT_NE(reason.find(c.reason_mentions), std::string::npos) << c.row << " gave: " << reason;
  }
}

TEST(FrameLog, AFileKeepsItsGoodRowsInOrderSkipsCommentsAndNamesTheBadLines) {
  // By line number: 1 is the header behind a byte order mark, 3 a comment, 5 garbage, 6 empty, 7 a
  // sonar value out of range and 8 a repeated header. The good rows are 2, 4 and 9, ending in a
  // line feed, in a carriage return with line feed, and in nothing at all.
  std::istringstream file(
      "\xEF\xBB\xBFtime,sonar,infrared,pulse,servo\n"
      "2026-12-23T16:05:09.123+01:00,308,7,100,50\n"
      "# 2026-12-23T16:05:09.127+01:00 readings were out of step by 2 bytes: realigned\r\n"
      "2026-12-23T16:05:09.127+01:00,300,8,101,50\r\n"
      "garbage\n"
      "\n"
      "2026-12-23T16:05:09.131+01:00,70000,8,101,50\n"
      "time,sonar,infrared,pulse,servo\n"
      "2026-12-23T16:05:09.135+01:00,16,9,102,51");
  const FrameLog log = ReadFrameLog(file);
  ASSERT_EQ(log.frames.size(), 3u);
  EXPECT_EQ(log.frames[0].frame, TelemetryFrame::Make(308, 7, 100));
  EXPECT_EQ(log.frames[1].frame, TelemetryFrame::Make(300, 8, 101));
  EXPECT_EQ(log.frames[2].frame, TelemetryFrame::Make(16, 9, 102));
  // Skipped lines count as well, so the number matches what an editor shows for the file.
  EXPECT_EQ(log.frames[2].line, 9u);
  ASSERT_EQ(log.malformed.size(), 2u) << "a comment is no malformed line";
  EXPECT_EQ(log.malformed[0].line, 5u);
  EXPECT_EQ(log.malformed[1].line, 7u);
}

TEST(FrameLog, BinaryJunkIsMalformedLinesNotACrash) {
  std::string junk;
  // 37 is odd, so every run of 256 bytes holds each byte value once, including zero and the line
  // feed. The junk therefore falls into many lines and is not one long one.
  for (int i = 0; i < 4096; ++i) junk += static_cast<char>((i * 37) % 256);
  std::istringstream file(junk);
  const FrameLog log = ReadFrameLog(file);
  EXPECT_TRUE(log.frames.empty());
  EXPECT_FALSE(log.malformed.empty());
}

// A line over the limit stops the reading also when it comes whole, with its end in the same
// read, as it does when its end never comes. Leading zeros make a row of any length.
TEST(FrameLog, ALineOverTheLimitStopsTheReadingWhereverItsEndFalls) {
  const std::string row = "2026-12-23T16:05:09.123+01:00,308,7,100,50\n";
  const std::string time = "2026-12-23T16:05:10Z,";
  const std::string rest = "16,9,102,51";
  for (const bool last_line : {false, true}) {
    // A line of exactly kLongestLine characters must still be read; one character more must stop
    // the reading.
    for (const std::size_t length : {kLongestLine, kLongestLine + 1}) {
      SCOPED_TRACE(std::to_string(length) +
                   (last_line ? " characters, the last line" : " characters"));
      // The zeros go in front of the 16 of the sonar field, so the row stays valid and only its
      // length varies. The line feed is not counted in that length.
      const std::string zeros(length - time.size() - rest.size(), '0');
      // The long line is always the second. It either ends the stream without a line feed or is
      // followed by one more good row, which gives two or three frames when the length is allowed.
      std::istringstream file(row + time + zeros + rest + (last_line ? "" : "\n" + row));
      const FrameLog log = ReadFrameLog(file);
      EXPECT_TRUE(log.malformed.empty());
      if (length == kLongestLine) {
        EXPECT_FALSE(log.stopped);
        ASSERT_EQ(log.frames.size(), last_line ? 2u : 3u);
        EXPECT_EQ(log.frames[1].frame, TelemetryFrame::Make(16, 9, 102));
      } else {
        // This has to be fatal, because the next lines read through `stopped`.
        ASSERT_TRUE(log.stopped);
        EXPECT_EQ(log.stopped->line, 2u);
        EXPECT_EQ(log.stopped->reason, "longer than 512 characters: not a log");
        // Only the row before the long line is kept; a good row after it is not read, and the long
        // line is not listed as malformed either.
        EXPECT_EQ(log.frames.size(), 1u);
      }
    }
  }
}

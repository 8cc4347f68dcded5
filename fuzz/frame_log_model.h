#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

// What a replay should make of a log, worked out line by line straight from the row format and
// its limits, sharing no code with the reader or its parser, so that a fault in either shows up
// as a disagreement. Each event also says how many bytes of the log must have been given before
// it can be known, so that a reader which reports it earlier has read past what it was given.
class FrameLogModel {
 public:
  enum class Event { kFrame, kSkipped, kLongPause, kStopped };
  // The first words of the reason for a skipped line, by what is wrong with it.
  enum class Reason { kNone, kFields, kTimeRange, kTimeForm, kSonar, kInfrared, kPulse, kServo };

  struct Frame {
    std::size_t line;
    std::int64_t nanos;  // since 1970, UTC
    std::uint32_t sonar, infrared, pulse, servo;
  };
  struct Entry {
    Event event;
    std::size_t line;
    Reason reason = Reason::kNone;  // for kSkipped and the kStopped of a malformed line
    std::size_t known_at = 0;       // bytes of the log given; kAtClose: only once it has ended
    std::optional<Frame> frame;     // for kFrame
  };
  static constexpr std::size_t kAtClose = SIZE_MAX;
  static constexpr std::size_t kLongest = 512;
  static constexpr std::size_t kMostMalformed = 10;
  static constexpr std::int64_t kLongPauseNanos = 60'000'000'000;

  explicit FrameLogModel(std::string_view log) {
    std::size_t start = 0;
    std::size_t malformed = 0;
    std::optional<std::int64_t> previous;
    for (std::size_t line = 1; start < log.size(); ++line) {
      const std::size_t newline = log.find('\n', start);
      const bool last = newline == std::string_view::npos;
      const std::size_t end = last ? log.size() : newline;
      const std::size_t known = last ? kAtClose : newline + 1;
      if (end - start > kLongest) {
        // Known as soon as one character too many has come, whether or not the line ends.
        entries_.push_back({Event::kStopped, line, Reason::kNone, start + kLongest + 1, {}});
        return;
      }
      std::string_view row = log.substr(start, end - start);
      start = end + 1;
      if (line == 1 && row.substr(0, 3) == "\xEF\xBB\xBF") row.remove_prefix(3);
      if (!row.empty() && row.back() == '\r') row.remove_suffix(1);
      if (row.empty() || row.front() == '#' || row == "time,sonar,infrared,pulse,servo") continue;
      Frame frame{line, 0, 0, 0, 0, 0};
      const Reason reason = Parse(row, frame);
      if (reason != Reason::kNone) {
        const Event event = ++malformed > kMostMalformed ? Event::kStopped : Event::kSkipped;
        entries_.push_back({event, line, reason, known, {}});
        if (event == Event::kStopped) return;
        continue;
      }
      if (previous && frame.nanos - *previous > kLongPauseNanos) {
        entries_.push_back({Event::kLongPause, line, Reason::kNone, known, {}});
      }
      previous = frame.nanos;
      entries_.push_back({Event::kFrame, line, Reason::kNone, known, frame});
    }
  }

  // In the order the reader meets them.
  const std::vector<Entry>& Entries() const { return entries_; }

 private:
  static Reason Parse(std::string_view row, Frame& frame) {
    std::string_view fields[5];
    std::size_t count = 0;
    for (std::size_t from = 0;; ++count) {
      const std::size_t comma = row.find(',', from);
      if (count == 5) return Reason::kFields;
      std::string_view field = row.substr(from, comma == row.npos ? row.npos : comma - from);
      if (field.size() >= 2 && field.front() == '"' && field.back() == '"') {
        field = field.substr(1, field.size() - 2);
      }
      fields[count] = field;
      if (comma == row.npos) break;
      from = comma + 1;
    }
    if (count != 4) return Reason::kFields;
    if (!Time(fields[0], frame.nanos)) {
      const std::string_view t = fields[0];
      std::uint32_t y = 0;
      const bool dated = t.size() > 4 && t[4] == '-' && Number(t.substr(0, 4), 9999, y);
      return dated && (y < 1970 || y > 2199) ? Reason::kTimeRange : Reason::kTimeForm;
    }
    if (!Number(fields[1], 65535, frame.sonar)) return Reason::kSonar;
    if (!Number(fields[2], 255, frame.infrared)) return Reason::kInfrared;
    if (!Number(fields[3], 255, frame.pulse)) return Reason::kPulse;
    if (!Number(fields[4], 100, frame.servo)) return Reason::kServo;
    return Reason::kNone;
  }

  // Decimal digits only, at least one, leading zeros allowed, at most `most`.
  static bool Number(std::string_view text, std::uint32_t most, std::uint32_t& value) {
    if (text.empty()) return false;
    std::uint64_t v = 0;
    for (const char c : text) {
      if (c < '0' || c > '9') return false;
      v = v * 10 + static_cast<std::uint64_t>(c - '0');
      if (v > most) return false;
    }
    value = static_cast<std::uint32_t>(v);
    return true;
  }

  static bool Fixed(std::string_view& text, std::size_t digits, std::uint32_t most,
                    std::uint32_t& value) {
    if (text.size() < digits || !Number(text.substr(0, digits), most, value)) return false;
    text.remove_prefix(digits);
    return true;
  }
  static bool Char(std::string_view& text, char c) {
    if (text.empty() || text.front() != c) return false;
    text.remove_prefix(1);
    return true;
  }

  // YYYY-MM-DDTHH:MM:SS, an optional fraction of 1 to 9 digits, then Z or +HH:MM / -HH:MM.
  static bool Time(std::string_view t, std::int64_t& nanos) {
    std::uint32_t y, mo, d, h, mi, s, oh, om;
    if (!Fixed(t, 4, 9999, y) || !Char(t, '-') || !Fixed(t, 2, 12, mo) || !Char(t, '-') ||
        !Fixed(t, 2, 31, d) || !Char(t, 'T') || !Fixed(t, 2, 23, h) || !Char(t, ':') ||
        !Fixed(t, 2, 59, mi) || !Char(t, ':') || !Fixed(t, 2, 59, s)) {
      return false;
    }
    std::int64_t fraction = 0;
    if (Char(t, '.')) {
      std::size_t digits = 0;
      while (!t.empty() && t.front() >= '0' && t.front() <= '9') {
        if (++digits <= 9) fraction = fraction * 10 + (t.front() - '0');
        t.remove_prefix(1);
      }
      if (digits == 0 || digits > 9) return false;
      for (; digits < 9; ++digits) fraction *= 10;
    }
    std::int64_t offset = 0;
    if (!Char(t, 'Z')) {
      const bool ahead = Char(t, '+');
      if (!ahead && !Char(t, '-')) return false;
      if (!Fixed(t, 2, 23, oh) || !Char(t, ':') || !Fixed(t, 2, 59, om)) return false;
      offset = (ahead ? 1 : -1) * (static_cast<std::int64_t>(oh) * 60 + om) * 60;
    }
    if (!t.empty() || y < 1970 || y > 2199 || mo < 1 || d < 1) return false;
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    constexpr std::uint32_t kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (d > kDays[mo - 1] + (mo == 2 && leap ? 1 : 0)) return false;
    // Days since 1970: whole years, then the months of this one.
    std::int64_t days = 0;
    for (std::uint32_t year = 1970; year < y; ++year) {
      days += (year % 4 == 0 && year % 100 != 0) || year % 400 == 0 ? 366 : 365;
    }
    for (std::uint32_t month = 1; month < mo; ++month) {
      days += kDays[month - 1] + (month == 2 && leap ? 1 : 0);
    }
    days += d - 1;
    const std::int64_t secs = ((days * 24 + h) * 60 + mi) * 60 + s - offset;
    nanos = secs * 1'000'000'000 + fraction;
    return true;
  }

  std::vector<Entry> entries_;
};

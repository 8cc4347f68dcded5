// Replays any input as a log, as servo-board-sim --replay reads it: through a pipe that is given
// the log a few bytes at a time, then again from memory for two passes. Every frame, note and
// stop is held against FrameLogModel: the same lines, the same values and times, nothing told
// before the bytes it rests on were given, and the due times of both passes.
//
// The first byte of an input chooses how the log is cut into writes (0: all at once), and
// whether it is also read repeated to a length past the reader's buffer; the rest is the log.

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/frame_log_model.h"
#include "tools/board_sim/frame_log_reader.h"
#include "tools/board_sim/replay_schedule.h"

namespace {

using Model = FrameLogModel;
using Step = FrameLogReader::Step;

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "frame log fuzz: %s\n", what.c_str());
  std::abort();
}

void Expect(bool ok, const char* what) {
  if (!ok) Fail(what);
}

// The wording is only put together on a failure: the checks run on every row.
template <typename Describe>
void Expect(bool ok, Describe describe) {
  if (!ok) Fail(describe());
}

std::string At(std::size_t line) {
  return "line " + std::to_string(line) + ": ";
}

Model::Event EventOf(LogNote::Kind kind) {
  switch (kind) {
    case LogNote::Kind::kSkipped:
      return Model::Event::kSkipped;
    case LogNote::Kind::kLongPause:
      return Model::Event::kLongPause;
    case LogNote::Kind::kStopped:
      return Model::Event::kStopped;
    case LogNote::Kind::kUnreadable:
      break;
  }
  Fail("a read failed, though every byte was there to read");
}

bool ReasonMatches(Model::Reason reason, std::string_view text) {
  // The malformed line that stops the reading gives its reason in brackets.
  constexpr std::string_view kOneTooMany = "one malformed line too many (";
  if (text.starts_with(kOneTooMany)) text.remove_prefix(kOneTooMany.size());
  switch (reason) {
    case Model::Reason::kNone:
      return true;
    case Model::Reason::kFields:
      return text.starts_with("not the five fields");
    case Model::Reason::kTimeRange:
      return text.starts_with("time is out of range");
    case Model::Reason::kTimeForm:
      return text.starts_with("time is not like");
    case Model::Reason::kSonar:
      return text.starts_with("sonar is");
    case Model::Reason::kInfrared:
      return text.starts_with("infrared is");
    case Model::Reason::kPulse:
      return text.starts_with("pulse is");
    case Model::Reason::kServo:
      return text.starts_with("servo is");
  }
  return false;
}

// Walks the model's entries as the reader reports them, and checks each against the bytes given.
class Expectations {
 public:
  explicit Expectations(const Model& model) : entries_(model.Entries()) {}

  void SetGiven(std::size_t given) { given_ = given; }

  void Note(const LogNote& note) {
    const Model::Entry& entry = Next("a note", note.line);
    Expect(entry.event == EventOf(note.kind) && entry.line == note.line, [&] {
      return At(note.line) + "note \"" + note.text +
             "\", the model expects another event at line " + std::to_string(entry.line);
    });
    Expect(ReasonMatches(entry.reason, note.text),
           [&] { return At(note.line) + "the reason \"" + note.text + "\" names another fault"; });
    if (entry.event == Model::Event::kSkipped) {
      Expect(++skipped_ <= Model::kMostMalformed, "more malformed lines told than are allowed");
    }
  }

  void Frame(const LoggedFrame& got) {
    const Model::Entry& entry = Next("a frame", got.line);
    Expect(entry.event == Model::Event::kFrame && entry.line == got.line, [&] {
      return At(got.line) + "a frame, the model expects another event at line " +
             std::to_string(entry.line);
    });
    const Model::Frame& want = *entry.frame;
    const auto bytes = got.frame.Bytes();
    Expect(bytes[0] == (want.sonar & 0xFF) && bytes[1] == (want.sonar >> 8) &&
               bytes[2] == want.infrared && bytes[3] == want.pulse,
           [&] { return At(got.line) + "the frame's bytes are not the row's"; });
    Expect(got.servo == static_cast<std::int16_t>(want.servo),
           [&] { return At(got.line) + "servo differs"; });
    Expect(got.time.time_since_epoch().count() == want.nanos, [&] {
      return At(got.line) + "time " + std::to_string(got.time.time_since_epoch().count()) +
             " ns, the row says " + std::to_string(want.nanos);
    });
  }

  // Everything the bytes given so far decide has been told.
  void AllToldSoFar(const char* when) const {
    if (next_ < entries_.size()) {
      Expect(entries_[next_].known_at > given_, [&] {
        return std::string(when) + " after " + std::to_string(given_) + " bytes, though line " +
               std::to_string(entries_[next_].line) + " was given whole";
      });
    }
  }
  bool AllTold() const { return next_ == entries_.size(); }
  bool ModelStops() const {
    return !entries_.empty() && entries_.back().event == Model::Event::kStopped;
  }

 private:
  const Model::Entry& Next(const char* what, std::size_t line) {
    Expect(next_ < entries_.size(), [&] { return At(line) + what + " the model does not have"; });
    const Model::Entry& entry = entries_[next_++];
    Expect(entry.known_at <= given_, [&] {
      return At(line) + what + " before the line was given whole (" + std::to_string(given_) +
             " bytes given)";
    });
    return entry;
  }

  const std::vector<Model::Entry>& entries_;
  std::size_t next_ = 0;
  std::size_t given_ = 0;
  std::size_t skipped_ = 0;
};

// How many bytes the next write gives: `cut` 0 gives everything at once; otherwise sizes of 1 to
// a few hundred, so that rows, CRLFs and the longest line's edge are split at every place.
std::size_t WriteSize(std::uint8_t cut, std::size_t index, std::size_t left) {
  if (cut == 0) return left;
  const std::size_t most = cut < 128 ? 16 : 700;
  return std::min(left, 1 + (cut * 131 + index * 977) % most);
}

void WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t wrote = ::write(fd, bytes.data(), bytes.size());
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) Fail("writing to the pipe failed");
    bytes.remove_prefix(static_cast<std::size_t>(wrote));
  }
}

// The log through a pipe, written in pieces while the reader waits for each, as from a FIFO.
void ReplayThroughAPipe(std::string_view log, std::uint8_t cut, const Model& model) {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) Fail("no pipe");
  FrameLogReader reader{UniqueFd(ends[0])};
  UniqueFd writer(ends[1]);
  Expect(!reader.CanRewind(), "a pipe is taken for a file that can be read again");
  Expectations expect(model);
  reader.SetOnNote([&](const LogNote& note) { expect.Note(note); });

  std::size_t given = 0;
  for (std::size_t write = 0;;) {
    const Step step = reader.Advance();
    if (step == Step::kFrame) {
      Expect(reader.HasFrame(), "kFrame without a frame");
      expect.Frame(reader.Frame());
      continue;
    }
    if (step == Step::kEnd) break;
    Expect(writer.Valid(), "the reader waits for more after the log has ended");
    expect.AllToldSoFar("the reader waits");
    if (given == log.size()) {
      writer.Reset();
      expect.SetGiven(Model::kAtClose);
      continue;
    }
    const std::size_t size = WriteSize(cut, write++, log.size() - given);
    WriteAll(writer.Get(), log.substr(given, size));
    given += size;
    expect.SetGiven(given);
  }
  Expect(expect.AllTold(), "the reader ended before the model did");
  Expect(reader.Stop().has_value() == expect.ModelStops(), [&] {
    return reader.Stop() ? "the reader stopped at line " + std::to_string(reader.Stop()->line) +
                               ", the model reads on: " + reader.Stop()->text
                         : std::string("the reader read on where the model stops");
  });
  Expect(!reader.HasFrame(), "a frame is left standing at the end");
}

// Two passes from memory, as --loop plays a file, with the due times of a replay at speed 1.
void ReplayTwiceFromMemory(std::string_view log, const Model& model) {
  std::istringstream in{std::string(log)};
  FrameLogReader reader(in);
  Expect(reader.CanRewind(), "a stream in memory cannot be read again");
  Expectations expect(model);
  expect.SetGiven(Model::kAtClose);
  std::size_t notes_in_second_pass = 0;
  bool second_pass = false;
  reader.SetOnNote([&](const LogNote& note) {
    if (second_pass) {
      ++notes_in_second_pass;
    } else {
      expect.Note(note);
    }
  });

  ReplaySchedule schedule(1.0);
  std::vector<LoggedFrame> first;
  std::vector<std::int64_t> first_due;
  while (reader.Advance() == Step::kFrame) {
    expect.Frame(reader.Frame());
    first.push_back(reader.Frame());
    first_due.push_back(schedule.Due(reader.Frame().time).count());
  }
  Expect(expect.AllTold(), "from memory, the reader ended before the model did");
  Expect(reader.FramesInPass() == first.size(), "FramesInPass miscounts the first pass");

  // At speed 1 a frame is due when its time comes, counted from the first; a time that goes back
  // counts as no time. Doubles round beyond 2^53 ns, so allow for that.
  const std::int64_t latest = ReplaySchedule::kLatest.count();
  auto close = [](std::int64_t got, std::int64_t want) {
    const auto diff = got > want
                          ? static_cast<std::uint64_t>(got) - static_cast<std::uint64_t>(want)
                          : static_cast<std::uint64_t>(want) - static_cast<std::uint64_t>(got);
    return diff <= static_cast<std::uint64_t>(want) / (std::uint64_t{1} << 51) + 1;
  };
  std::int64_t reached = 0;
  for (std::size_t i = 0; i < first.size(); ++i) {
    const std::int64_t since = (first[i].time - first[0].time).count();
    reached = std::min(std::max(reached, since), latest);
    Expect(close(first_due[i], reached), [&] {
      return At(first[i].line) + "due at " + std::to_string(first_due[i]) + " ns, its time is " +
             std::to_string(reached) + " ns after the first";
    });
  }

  if (reader.Stop()) {
    Expect(expect.ModelStops(), "from memory, the reader stopped where the model reads on");
    Expect(!reader.Rewind(), "a log that stopped is read again");
    return;
  }
  Expect(!expect.ModelStops(), "from memory, the reader read on where the model stops");
  Expect(reader.Rewind(), "a stream in memory is not read again");
  second_pass = true;
  schedule.StartPass();
  const std::int64_t gap = first.size() > 1 && reached > 0
                               ? reached / static_cast<std::int64_t>(first.size() - 1)
                               : 4'167'000;
  const std::int64_t second_begins = std::min(reached + gap, latest);
  std::size_t i = 0;
  std::int64_t second_reached = 0;
  std::int64_t previous_due = first_due.empty() ? 0 : first_due.back();
  for (; reader.Advance() == Step::kFrame; ++i) {
    Expect(i < first.size(), "the second pass has more frames than the first");
    const LoggedFrame& got = reader.Frame();
    Expect(got.line == first[i].line && got.time == first[i].time && got.frame == first[i].frame &&
               got.servo == first[i].servo,
           [&] { return At(got.line) + "the second pass differs from the first"; });
    const std::int64_t due = schedule.Due(got.time).count();
    second_reached = std::min(std::max(second_reached, (got.time - first[0].time).count()), latest);
    const std::int64_t want = std::min(second_begins + second_reached, latest);
    Expect(close(due, want) && due >= previous_due, [&] {
      return At(got.line) + "in the second pass due at " + std::to_string(due) + " ns, not " +
             std::to_string(want);
    });
    previous_due = due;
  }
  Expect(i == first.size(), "the second pass has fewer frames than the first");
  Expect(notes_in_second_pass == 0, "the second pass tells its notes again");
}

// Cuts that also read the log repeated to just past the reader's buffer of 64 KiB, so that it
// refills the buffer with part of a line left in it; one cut in 32, as that costs a hundred times
// more.
constexpr std::uint8_t kLongerThanTheBuffer = 0x1F;
constexpr std::size_t kLongerLog = 65 * 1024;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view log(reinterpret_cast<const char*>(data) + 1, size - 1);
  const Model model(log);
  try {
    ReplayThroughAPipe(log, data[0], model);
    ReplayTwiceFromMemory(log, model);
    if ((data[0] & kLongerThanTheBuffer) == kLongerThanTheBuffer && !log.empty()) {
      // The log again and again, until the reader has to refill its buffer with part of a line
      // left in it.
      std::string longer;
      while (longer.size() < kLongerLog) longer += log;
      ReplayTwiceFromMemory(longer, Model(longer));
    }
  } catch (const std::exception& e) {
    Fail(std::string("the reader threw: ") + e.what());
  }
  return 0;
}

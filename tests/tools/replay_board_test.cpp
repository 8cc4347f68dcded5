/*
 * Plays recorded logs through a ReplayBoard and reads them back from its device as the panel
 * would. Each test makes a log together with the frames its rows stand for, hands the text to the
 * board through a reader, opens a SlaveLine on the device and calls Start(). Callbacks are set and
 * the line is opened before Start(), so nothing sent early is missed. What arrives is then
 * compared with the frames, with the pace of the log, and with the count the board reports at its
 * end.
 */
#include "tools/board_sim/replay_board.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/tools/slave_line.h"

using namespace std::chrono;
using namespace std::chrono_literals;

namespace {

using Clock = std::chrono::steady_clock;

// A log as the panel writes it, with the frames its rows hold.
struct TestLog {
  std::string csv;
  std::vector<TelemetryFrame> frames;
};

// Splits the offset into minutes, seconds and milliseconds: 61,005 ms becomes 15:01:01.005. The
// hour is fixed text, so the offset must stay below 60 minutes. The servo field is a constant 50,
// as a frame holds no servo value.
std::string Row(milliseconds since_start, const TelemetryFrame& f) {
  // From 2026-12-23T15:00:00Z, within the hour.
  const auto m = duration_cast<minutes>(since_start);
  const auto s = duration_cast<seconds>(since_start - m);
  const auto ms = since_start - m - s;
  char time[40];
  std::snprintf(time, sizeof time, "2026-12-23T15:%02d:%02d.%03dZ", static_cast<int>(m.count()),
                static_cast<int>(s.count()), static_cast<int>(ms.count()));
  return std::string(time) + "," + std::to_string(f.Sonar()) + "," +
         std::to_string(f.infrared_distance) + "," + std::to_string(f.infrared_pulse) + ",50\n";
}

// `count` frames `interval` apart, each frame telling its place.
TestLog NumberedLog(std::size_t count, milliseconds interval) {
  TestLog log{"time,sonar,infrared,pulse,servo\n", {}};
  for (std::size_t i = 0; i < count; ++i) {
    // The sonar value is the index itself, so frames stay distinct up to 65,536 of them; the
    // longest log here has 50,000. The other two bytes wrap: frame 300 gets 2100 mod 256 = 52 and
    // 300 >> 8 = 1.
    log.frames.push_back(TelemetryFrame::Make(static_cast<std::uint16_t>(i),
                                              static_cast<std::uint8_t>(i * 7),
                                              static_cast<std::uint8_t>(i >> 8)));
    // An interval of zero gives each row the same time, which makes the whole log due at once.
    log.csv += Row(interval * static_cast<int>(i), log.frames.back());
  }
  return log;
}

// The stream keeps its own copy of the text, so the reader may outlive the log it was made from.
FrameLogReader ReaderOf(const TestLog& log) {
  return FrameLogReader(std::make_unique<std::istringstream>(log.csv));
}

}  // namespace

TEST(ReplayBoard, WaitsForTheFirstServoByteThenSendsTheLogInOrder) {
  const auto log = NumberedLog(40, 1ms);
  ReplayBoard board(ReaderOf(log), {});
  SlaveLine line(board.DevicePath());
  ASSERT_TRUE(line.IsOpen());
  board.Start();
  EXPECT_TRUE(line.ReadFor(300ms).empty()) << "a frame went out before the panel spoke";

  // One servo byte is enough to release the replay.
  ASSERT_TRUE(line.Write({50}));
  const auto bytes = line.ReadBytes(log.frames.size() * TelemetryFrame::kSize);
  EXPECT_EQ(WholeFrames(bytes), log.frames);
  EXPECT_TRUE(line.ReadFor(100ms).empty()) << "without --loop the log plays once";
  EXPECT_EQ(board.FramesSent(), log.frames.size());
}

TEST(ReplayBoard, NowStartsAtOnceAndTellsWhenFinished) {
  const auto log = NumberedLog(10, 2ms);
  ReplayBoard board(ReaderOf(log), {.now = true});
  // Zero stands for not finished yet, which works because the log has frames. It is atomic because
  // the test polls it while the callback may set it from another thread.
  std::atomic<std::uint64_t> finished_with = 0;
  board.SetOnFinished([&](std::uint64_t frames) { finished_with = frames; });
  SlaveLine line(board.DevicePath());
  board.Start();
  EXPECT_EQ(WholeFrames(line.ReadBytes(log.frames.size() * TelemetryFrame::kSize)), log.frames);
  // The last bytes can be read before the finish is reported, so the count is waited for, with a
  // limit that turns a lost callback into a failure rather than a hang.
  const Clock::time_point end = Clock::now() + 5s;
  while (finished_with == 0 && Clock::now() < end) std::this_thread::sleep_for(5ms);
  EXPECT_EQ(finished_with, log.frames.size());
}

TEST(ReplayBoard, KeepsTheRecordedPace) {
  // Five frames 100 ms apart: the last cannot come before 400 ms have passed.
  const auto log = NumberedLog(5, 100ms);
  ReplayBoard board(ReaderOf(log), {.now = true});
  SlaveLine line(board.DevicePath());
  // Taken before Start(), so the measured span covers the whole replay and cannot come out shorter
  // than the pace.
  const Clock::time_point start = Clock::now();
  board.Start();
  const auto bytes = line.ReadBytes(log.frames.size() * TelemetryFrame::kSize);
  // Four gaps of 100 ms make 400 ms; the bound leaves 10 ms of slack.
  EXPECT_GE(Clock::now() - start, 390ms);
  EXPECT_EQ(WholeFrames(bytes), log.frames);
}

TEST(ReplayBoard, LoopsBackToTheFirstFrame) {
  const auto log = NumberedLog(7, 1ms);
  ReplayBoard board(ReaderOf(log), {.loop = true, .now = true});
  SlaveLine line(board.DevicePath());
  board.Start();
  const std::size_t count = log.frames.size();
  const auto frames = WholeFrames(line.ReadBytes(3 * count * TelemetryFrame::kSize));
  // The loop below indexes up to this count, so a short read must end the test here.
  ASSERT_GE(frames.size(), 3 * count);
  for (std::size_t i = 0; i < 3 * count; ++i) {
    EXPECT_EQ(frames[i], log.frames[i % count]) << "frame " << i;
  }
}

TEST(ReplayBoard, AReaderThatFallsBehindMissesNoFrame) {
  // All of one time: the whole log is due at once, far more than the line's buffer holds.
  const auto log = NumberedLog(50'000, 0ms);
  ReplayBoard board(ReaderOf(log), {.now = true});
  SlaveLine line(board.DevicePath());
  board.Start();
  std::this_thread::sleep_for(200ms);  // nobody reads meanwhile
  // That is 200,000 bytes; the long limit leaves room for a slow machine.
  const auto bytes = line.ReadBytes(log.frames.size() * TelemetryFrame::kSize, 60s);
  EXPECT_EQ(WholeFrames(bytes), log.frames);
}

TEST(ReplayBoard, PassesOnTheServoBytesAndStopsPromptly) {
  ReplayBoard board(ReaderOf(NumberedLog(3, 1ms)), {});
  std::vector<std::uint8_t> servo;
  // Guards the vector, which the callback fills while the test reads it.
  std::mutex mutex;
  board.SetOnServoByte([&](std::uint8_t b) {
    std::lock_guard lock(mutex);
    servo.push_back(b);
  });
  SlaveLine line(board.DevicePath());
  board.Start();
  ASSERT_TRUE(line.Write({50, 51, 0}));
  // Reading all three frames lets the replay run before the servo bytes are checked.
  line.ReadBytes(3 * TelemetryFrame::kSize);
  {
    std::lock_guard lock(mutex);
    EXPECT_EQ(servo, (std::vector<std::uint8_t>{50, 51, 0}));
  }
  const Clock::time_point before = Clock::now();
  board.Stop();
  EXPECT_LT(Clock::now() - before, 5s);
}

// A FIFO plays as its writer goes: each row goes out before the next is written, and the end of
// the writing ends the replay. Nothing waits for the whole file.
TEST(ReplayBoard, AFifoIsPlayedAsItsRowsCome) {
  char folder[] = "/tmp/replay-fifo-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string fifo = std::string(folder) + "/log";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // The order matters: a non-blocking open for reading succeeds without a writer, whereas a
  // blocking open for writing waits until there is a reader.
  UniqueFd read_end(open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  UniqueFd write_end(open(fifo.c_str(), O_WRONLY | O_CLOEXEC));
  ASSERT_TRUE(read_end.Valid() && write_end.Valid());

  const auto log = NumberedLog(5, 1ms);
  ReplayBoard board(FrameLogReader(std::move(read_end)), {.now = true});
  std::atomic<std::uint64_t> finished_with = 0;
  board.SetOnFinished([&](std::uint64_t frames) { finished_with = frames; });
  SlaveLine line(board.DevicePath());
  board.Start();
  const auto write_text = [&](const std::string& text) {
    ASSERT_EQ(write(write_end.Get(), text.data(), text.size()), static_cast<ssize_t>(text.size()));
  };
  // Just past the header's newline, where the first row begins.
  std::size_t at = log.csv.find('\n') + 1;
  write_text(log.csv.substr(0, at));  // the header
  for (std::size_t i = 0; i < log.frames.size(); ++i) {
    const std::size_t row_end = log.csv.find('\n', at) + 1;
    // Half a row first: a frame goes out only once its line is whole.
    const std::size_t half = (at + row_end) / 2;
    write_text(log.csv.substr(at, half - at));
    EXPECT_TRUE(line.ReadFor(50ms).empty()) << "frame " << i << " went out half read";
    // The rest includes the newline, which is what makes the row complete.
    write_text(log.csv.substr(half, row_end - half));
    at = row_end;
    EXPECT_EQ(WholeFrames(line.ReadBytes(TelemetryFrame::kSize)),
              std::vector<TelemetryFrame>{log.frames[i]})
        << "frame " << i;
  }
  EXPECT_EQ(finished_with, 0u) << "finished while the writer still writes";
  // Closes the only writing end, so the reader now meets the end of the file.
  write_end.Reset();
  const Clock::time_point end = Clock::now() + 10s;
  while (finished_with == 0 && Clock::now() < end) std::this_thread::sleep_for(5ms);
  EXPECT_EQ(finished_with, log.frames.size());
  board.Stop();
  std::filesystem::remove_all(folder);
}

// Where reading gives up (too many malformed lines), what came before has gone out and the replay
// ends there, with the line that stopped it.
TEST(ReplayBoard, AFileThatTurnsOutNoLogEndsTheReplayAtTheLineThatStoppedIt) {
  TestLog log = NumberedLog(3, 1ms);
  // More bad lines than the reader puts up with, so the good row added after them is not reached.
  for (int i = 0; i < 20; ++i) log.csv += "not,a,row\n";
  log.csv += Row(10ms, TelemetryFrame::Make(9, 9, 9));
  ReplayBoard board(ReaderOf(log), {.loop = true, .now = true});
  std::atomic<std::uint64_t> finished_with = 0;
  board.SetOnFinished([&](std::uint64_t frames) { finished_with = frames; });
  SlaveLine line(board.DevicePath());
  board.Start();
  // Asks for one frame more than may come, so the read waits out its 2 s and would catch a fourth
  // frame.
  EXPECT_EQ(WholeFrames(line.ReadBytes(4 * TelemetryFrame::kSize, 2s)), log.frames)
      << "neither the frame after the stop nor a second pass";
  const Clock::time_point end = Clock::now() + 10s;
  while (finished_with == 0 && Clock::now() < end) std::this_thread::sleep_for(5ms);
  EXPECT_EQ(finished_with, 3u);
  board.Stop();
  ASSERT_TRUE(board.LogStop().has_value());
  EXPECT_EQ(board.LogStop()->line, 1u + 3u + 11u);  // the header, 3 rows, 11 malformed
  EXPECT_EQ(board.LogStop()->kind, LogNote::Kind::kStopped);
}

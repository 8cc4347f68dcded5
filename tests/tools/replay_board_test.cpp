#include "tools/board_sim/replay_board.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "tests/tools/slave_line.h"

using namespace std::chrono;
using namespace std::chrono_literals;

namespace {

using Clock = std::chrono::steady_clock;

// A log of `count` frames `interval` apart, each frame telling its place.
std::vector<LoggedFrame> NumberedLog(std::size_t count, milliseconds interval) {
  const LogTime start = sys_days(year(2026) / 12 / 23) + hours(15);
  std::vector<LoggedFrame> frames;
  for (std::size_t i = 0; i < count; ++i) {
    frames.push_back(
        {start + interval * static_cast<int>(i),
         TelemetryFrame::Make(static_cast<std::uint16_t>(i), static_cast<std::uint8_t>(i * 7),
                              static_cast<std::uint8_t>(i >> 8)),
         i + 2});
  }
  return frames;
}

std::vector<TelemetryFrame> FramesOf(const std::vector<LoggedFrame>& log) {
  std::vector<TelemetryFrame> frames;
  frames.reserve(log.size());
  for (const LoggedFrame& f : log) frames.push_back(f.frame);
  return frames;
}

// Reads until `bytes` have come or the (generous) limit has passed.
std::vector<std::uint8_t> ReadBytes(const SlaveLine& line, std::size_t bytes,
                                    Clock::duration limit = 20s) {
  std::vector<std::uint8_t> got;
  const Clock::time_point end = Clock::now() + limit;
  while (got.size() < bytes && Clock::now() < end) {
    const auto more = line.ReadFor(20ms);
    got.insert(got.end(), more.begin(), more.end());
  }
  return got;
}

}  // namespace

TEST(ReplayBoard, WaitsForTheFirstServoByteThenSendsTheLogInOrder) {
  const auto log = NumberedLog(40, 1ms);
  ReplayBoard board(log, {});
  SlaveLine line(board.DevicePath());
  ASSERT_TRUE(line.IsOpen());
  board.Start();
  EXPECT_TRUE(line.ReadFor(300ms).empty()) << "a frame went out before the panel spoke";

  ASSERT_TRUE(line.Write({50}));
  const auto bytes = ReadBytes(line, log.size() * TelemetryFrame::kSize);
  EXPECT_EQ(WholeFrames(bytes), FramesOf(log));
  EXPECT_TRUE(line.ReadFor(100ms).empty()) << "without --loop the log plays once";
  EXPECT_EQ(board.FramesSent(), log.size());
}

TEST(ReplayBoard, NowStartsAtOnceAndTellsWhenFinished) {
  const auto log = NumberedLog(10, 2ms);
  ReplayBoard board(log, {.now = true});
  std::atomic<std::uint64_t> finished_with = 0;
  board.SetOnFinished([&](std::uint64_t frames) { finished_with = frames; });
  SlaveLine line(board.DevicePath());
  board.Start();
  EXPECT_EQ(WholeFrames(ReadBytes(line, log.size() * TelemetryFrame::kSize)), FramesOf(log));
  const Clock::time_point end = Clock::now() + 5s;
  while (finished_with == 0 && Clock::now() < end) std::this_thread::sleep_for(5ms);
  EXPECT_EQ(finished_with, log.size());
}

TEST(ReplayBoard, KeepsTheRecordedPace) {
  // Five frames 100 ms apart: the last cannot come before 400 ms have passed.
  const auto log = NumberedLog(5, 100ms);
  ReplayBoard board(log, {.now = true});
  SlaveLine line(board.DevicePath());
  const Clock::time_point start = Clock::now();
  board.Start();
  const auto bytes = ReadBytes(line, log.size() * TelemetryFrame::kSize);
  EXPECT_GE(Clock::now() - start, 390ms);
  EXPECT_EQ(WholeFrames(bytes), FramesOf(log));
}

TEST(ReplayBoard, LoopsBackToTheFirstFrame) {
  const auto log = NumberedLog(7, 1ms);
  ReplayBoard board(log, {.loop = true, .now = true});
  SlaveLine line(board.DevicePath());
  board.Start();
  const auto frames = WholeFrames(ReadBytes(line, 3 * log.size() * TelemetryFrame::kSize));
  ASSERT_GE(frames.size(), 3 * log.size());
  for (std::size_t i = 0; i < 3 * log.size(); ++i) {
    EXPECT_EQ(frames[i], log[i % log.size()].frame) << "frame " << i;
  }
}

TEST(ReplayBoard, AReaderThatFallsBehindMissesNoFrame) {
  // All of one time: the whole log is due at once, far more than the line's buffer holds.
  const auto log = NumberedLog(50'000, 0ms);
  ReplayBoard board(log, {.now = true});
  SlaveLine line(board.DevicePath());
  board.Start();
  std::this_thread::sleep_for(200ms);  // nobody reads meanwhile
  const auto bytes = ReadBytes(line, log.size() * TelemetryFrame::kSize, 60s);
  EXPECT_EQ(WholeFrames(bytes), FramesOf(log));
}

TEST(ReplayBoard, PassesOnTheServoBytesAndStopsPromptly) {
  ReplayBoard board(NumberedLog(3, 1ms), {});
  std::vector<std::uint8_t> servo;
  std::mutex mutex;
  board.SetOnServoByte([&](std::uint8_t b) {
    std::lock_guard lock(mutex);
    servo.push_back(b);
  });
  SlaveLine line(board.DevicePath());
  board.Start();
  ASSERT_TRUE(line.Write({50, 51, 0}));
  ReadBytes(line, 3 * TelemetryFrame::kSize);
  {
    std::lock_guard lock(mutex);
    EXPECT_EQ(servo, (std::vector<std::uint8_t>{50, 51, 0}));
  }
  const Clock::time_point before = Clock::now();
  board.Stop();
  EXPECT_LT(Clock::now() - before, 5s);
}

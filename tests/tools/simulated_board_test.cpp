#include "tools/board_sim/simulated_board.h"

#include <gtest/gtest.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <memory>
#include <mutex>
#include <thread>

#include "tests/tools/slave_line.h"

using namespace std::chrono_literals;

namespace {

using Clock = std::chrono::steady_clock;

// Generous: these only bound how long a test waits for something that should happen at once.
constexpr auto kPrompt = 1s;

// A stream read from a frame's start decodes to sonar readings the board can give; a stream that
// has slipped by a byte or more puts infrared and pulse bytes in the sonar's high byte.
::testing::AssertionResult FramesAreAligned(const std::vector<std::uint8_t>& bytes) {
  const auto frames = WholeFrames(bytes);
  if (frames.empty()) return ::testing::AssertionFailure() << "no frames";
  for (std::size_t i = 0; i < frames.size(); ++i) {
    if (frames[i].Sonar() > BoardModel::kLostEchoMax) {
      return ::testing::AssertionFailure() << "frame " << i << " reads sonar " << frames[i].Sonar();
    }
  }
  return ::testing::AssertionSuccess();
}

double MedianSonar(const std::vector<std::uint8_t>& bytes) {
  std::vector<std::uint16_t> sonar;
  for (const TelemetryFrame& f : WholeFrames(bytes)) sonar.push_back(f.Sonar());
  if (sonar.empty()) return -1;
  const auto middle = sonar.begin() + static_cast<std::ptrdiff_t>(sonar.size() / 2);
  std::nth_element(sonar.begin(), middle, sonar.end());
  return sonar[sonar.size() / 2];
}

template <typename Predicate>
bool WaitFor(Predicate done, Clock::duration limit = kPrompt) {
  const Clock::time_point end = Clock::now() + limit;
  while (!done()) {
    if (Clock::now() > end) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

template <typename F>
Clock::duration TimeOf(F&& f) {
  const Clock::time_point start = Clock::now();
  f();
  return Clock::now() - start;
}

std::chrono::nanoseconds ProcessCpuTime() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec);
}

}  // namespace

TEST(SimulatedBoard, DevicePathIsAPseudoTerminalSlave) {
  SimulatedBoard board;
  EXPECT_EQ(board.DevicePath().rfind("/dev/pts/", 0), 0u) << board.DevicePath();
  SlaveLine line(board.DevicePath());
  ASSERT_TRUE(line.IsOpen());
  EXPECT_TRUE(isatty(line.Fd()));
}

TEST(SimulatedBoard, RejectsARateThatIsNotPositive) {
  EXPECT_THROW(SimulatedBoard(BoardOptions{.bytes_per_second = 0}), std::invalid_argument);
  EXPECT_THROW(SimulatedBoard(BoardOptions{.bytes_per_second = -960}), std::invalid_argument);
}

class SimulatedBoardRate : public testing::TestWithParam<double> {};

// Whole frames, from a frame's start, at about the configured pace (measured loosely: the machine
// may be busy).
TEST_P(SimulatedBoardRate, StreamsWholeFramesAtTheConfiguredRate) {
  const double rate = GetParam();
  SimulatedBoard board(BoardOptions{.bytes_per_second = rate});
  SlaveLine line(board.DevicePath());
  ASSERT_TRUE(line.IsOpen());
  board.Start();
  const Clock::time_point start = Clock::now();
  const auto bytes = line.ReadFor(1s);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  const double measured = static_cast<double>(bytes.size()) / seconds;
  EXPECT_GT(measured, 0.5 * rate);
  EXPECT_LT(measured, 1.5 * rate);
  EXPECT_TRUE(FramesAreAligned(bytes));
  // The board counts a write once it has returned, which can be after the line has delivered it.
  board.Stop();
  EXPECT_GE(board.BytesSent(), bytes.size());
}

INSTANTIATE_TEST_SUITE_P(Rates, SimulatedBoardRate, testing::Values(960.0, 4800.0));

TEST(SimulatedBoard, ReceivesServoBytesInOrder) {
  SimulatedBoard board;
  std::mutex mutex;
  std::vector<std::uint8_t> notified;
  board.SetOnServoByte([&](std::uint8_t b) {
    std::lock_guard lock(mutex);
    notified.push_back(b);
  });
  board.Start();
  SlaveLine line(board.DevicePath());
  ASSERT_TRUE(line.IsOpen());
  // One write per move, as the panel sends them.
  for (const std::uint8_t position : std::initializer_list<std::uint8_t>{0, 50, 100}) {
    ASSERT_TRUE(line.Write({position}));
    std::this_thread::sleep_for(10ms);
  }
  ASSERT_TRUE(WaitFor([&] { return board.ServoBytesReceived().size() >= 3; }));
  EXPECT_EQ(board.ServoBytesReceived(), (std::vector<std::uint8_t>{0, 50, 100}));
  std::lock_guard lock(mutex);
  EXPECT_EQ(notified, (std::vector<std::uint8_t>{0, 50, 100}));
}

TEST(SimulatedBoard, ServoPositionSteersTheSonar) {
  SimulatedBoard board;
  board.Start();
  SlaveLine line(board.DevicePath());
  ASSERT_TRUE(line.IsOpen());
  const auto median_after = [&](std::uint8_t position) {
    line.Write({position});
    std::this_thread::sleep_for(700ms);  // the head turns, then we look
    line.Flush();
    return MedianSonar(line.ReadFor(400ms));
  };
  const double near = median_after(0);
  const double far = median_after(100);
  EXPECT_GT(near, 0);
  EXPECT_LT(near, 100);
  EXPECT_GT(far, 300);
}

TEST(SimulatedBoard, StreamsAgainWhenThePortIsClosedAndReopened) {
  SimulatedBoard board;
  board.Start();
  {
    SlaveLine first(board.DevicePath());
    ASSERT_TRUE(first.IsOpen());
    EXPECT_TRUE(FramesAreAligned(first.ReadFor(200ms)));
  }
  std::this_thread::sleep_for(200ms);  // nobody listens; the board talks on
  SlaveLine second(board.DevicePath());
  ASSERT_TRUE(second.IsOpen());
  EXPECT_TRUE(FramesAreAligned(second.ReadFor(300ms)));
  ASSERT_TRUE(second.Write({42}));
  ASSERT_TRUE(WaitFor([&] { return !board.ServoBytesReceived().empty(); }));
  EXPECT_EQ(board.ServoBytesReceived(), (std::vector<std::uint8_t>{42}));
}

// Nobody reads, so the line fills up within milliseconds at this rate: the board must wait for
// room rather than spin, keep taking servo bytes, and resume with whole frames once the line is
// drained.
TEST(SimulatedBoard, FullLineNeitherSpinsNorStallsTheBoard) {
  SimulatedBoard board(BoardOptions{.bytes_per_second = 1e6});
  board.Start();
  ASSERT_TRUE(WaitFor([&] { return board.BytesSent() > 0; }));
  std::this_thread::sleep_for(100ms);
  const std::uint64_t sent_when_full = board.BytesSent();

  const auto cpu_before = ProcessCpuTime();
  const Clock::time_point wall_before = Clock::now();
  std::this_thread::sleep_for(300ms);
  const auto cpu = ProcessCpuTime() - cpu_before;
  const auto wall = Clock::now() - wall_before;
  EXPECT_LT(cpu, wall / 2) << "the board's thread is busy while the line is full";
  EXPECT_EQ(board.BytesSent(), sent_when_full) << "the line should have been full";

  SlaveLine line(board.DevicePath());  // flushes, as a serial port's open does
  ASSERT_TRUE(line.IsOpen());
  ASSERT_TRUE(line.Write({7}));
  ASSERT_TRUE(WaitFor([&] { return board.ServoBytesReceived().size() == 1; }));
  const auto bytes = line.ReadFor(50ms);
  EXPECT_GT(bytes.size(), 1000u);
  EXPECT_TRUE(FramesAreAligned(bytes));
  EXPECT_GT(board.BytesSent(), sent_when_full);
}

TEST(SimulatedBoard, StopAndDestructorReturnPromptlyAndStartResumes) {
  auto board = std::make_unique<SimulatedBoard>();
  SlaveLine line(board->DevicePath());
  ASSERT_TRUE(line.IsOpen());
  board->Stop();  // never started: nothing to do
  board->Start();
  board->Start();  // already running: nothing to do
  EXPECT_FALSE(line.ReadFor(100ms).empty());

  EXPECT_LT(TimeOf([&] { board->Stop(); }), kPrompt);
  board->Stop();
  line.Flush();
  EXPECT_TRUE(line.ReadFor(100ms).empty()) << "a stopped board sends nothing";

  board->Start();
  ASSERT_TRUE(line.Write({100}));
  EXPECT_TRUE(FramesAreAligned(line.ReadFor(200ms)));
  EXPECT_TRUE(WaitFor([&] { return board->ServoBytesReceived().size() == 1; }));
  EXPECT_LT(TimeOf([&] { board.reset(); }), kPrompt);
}

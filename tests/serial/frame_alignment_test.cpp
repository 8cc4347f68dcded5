// Readings kept in step with a board that keeps its own time: the real serial facade and Form1's
// handlers on a pseudo-terminal, played by the simulated board byte by byte.
#include <gtest/gtest.h>

#include <QEventLoop>
#include <QTimer>
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "form/form1.h"
#include "panel/frame_aligner.h"
#include "test_support/no_op_panel_view.h"
#include "test_support/recording_notice.h"
#include "tests/serial/serial_test_support.h"
#include "tools/board_sim/simulated_board.h"

namespace {

using std::chrono::milliseconds;
using Reading = std::tuple<std::uint16_t, std::uint8_t, std::uint8_t>;

// Runs a blocking event loop, as the program does, so that the line wakes the reader the moment
// a byte comes, until `done` holds or the time is up; true when it holds.
bool RunUntil(const std::function<bool()>& done, milliseconds timeout) {
  QEventLoop loop;
  QTimer check;
  QObject::connect(&check, &QTimer::timeout, &loop, [&] {
    if (done()) loop.quit();
  });
  check.start(10);
  QTimer::singleShot(timeout, &loop, &QEventLoop::quit);
  loop.exec();
  return done();
}

milliseconds Ms(double ms) {
  return milliseconds(static_cast<std::int64_t>(ms));
}

// Form1 on the real QtSerialPort, its COM 2 the simulated board's device, with every frame the
// board began and every frame the window showed kept for comparison.
struct PanelOnTimedBoard {
  explicit PanelOnTimedBoard(LineTiming timing, std::uint64_t seed = 1)
      : board(BoardOptions{.bytes_per_second = 960, .seed = seed, .line = timing}) {
    ports.devices[2] = board.DevicePath();
    board.SetOnFrame([this](const TelemetryFrame& f) {
      std::lock_guard lock(mutex);
      sent.insert({f.Sonar(), f.infrared_distance, f.infrared_pulse});
    });
    subscription = form.SubscribeToShownFrames([this](const ShownFrame& f) {
      shown.push_back({f.sonar, f.infrared, f.pulse});
    });
    form.SetOnRealigned([this](std::int16_t shift) { shifts.push_back(shift); });
    MSComm1.SetOnOpened([this] { form.PortOpened(); });
    form.Load();
  }
  ~PanelOnTimedBoard() {
    MSComm1.SetPortOpen(false);
    board.Stop();
  }

  // Opens the port, then starts the board: the first byte the port gets is the one the line's
  // timing begins with, as if the port had opened there in the middle of a running stream.
  void OpenAndStart() {
    MSComm1.SetPortOpen(true);
    ASSERT_TRUE(MSComm1.PortOpen());
    board.Start();
  }
  bool Sent(const Reading& r) {
    std::lock_guard lock(mutex);
    return sent.contains(r);
  }
  // Of the last `count` shown frames, how many the board sent.
  std::size_t TrueOfLast(std::size_t count) {
    std::size_t matching = 0;
    for (std::size_t i = shown.size() - std::min(count, shown.size()); i < shown.size(); ++i)
      matching += Sent(shown[i]) ? 1u : 0u;
    return matching;
  }
  bool ShownAtLeast(std::size_t frames) {
    return RunUntil([&] { return shown.size() >= frames; }, milliseconds(20000));
  }

  SimulatedBoard board;
  std::mutex mutex;
  std::set<Reading> sent;
  TestComPorts ports;
  QtSerialPort MSComm1{ports.Map()};
  NoOpPanelView view;
  RecordingNotice notice;
  Form1 form{view, MSComm1, notice};
  ShownFrameSubscribers::Subscription subscription;
  std::vector<Reading> shown;
  std::vector<std::int16_t> shifts;
};

// The frames to wait for after an opening in step, more than a realignment would need.
constexpr std::size_t kSettle = 16;
constexpr std::size_t kChecked = 6;

}  // namespace

// An opening on a frame's first byte stays as it is; one on byte k is moved once, by 4 - k bytes,
// the user is told, and from then on every reading is one the board sent.
TEST(FrameAlignmentOnPty, AnOpeningAtEachOffsetOfAFrameIsBroughtInStep) {
  for (const double pause_ms : {5.0, 25.0, 100.0}) {
    for (std::size_t landing = 0; landing < 4; ++landing) {
      SCOPED_TRACE("pause " + std::to_string(pause_ms) + " ms, opened on byte " +
                   std::to_string(landing));
      PanelOnTimedBoard panel({.pause = Ms(pause_ms), .first_byte = landing});
      panel.OpenAndStart();
      if (landing == 0) {
        ASSERT_TRUE(panel.ShownAtLeast(kSettle + kChecked));
      } else {
        // As many pauses as the rule wants, however late a loaded machine makes them.
        ASSERT_TRUE(RunUntil([&] { return !panel.shifts.empty(); }, milliseconds(20000)));
        ASSERT_TRUE(panel.ShownAtLeast(panel.shown.size() + kChecked));
      }
      const auto expected = landing == 0
                                ? std::vector<std::int16_t>{}
                                : std::vector<std::int16_t>{static_cast<std::int16_t>(4 - landing)};
      EXPECT_EQ(panel.shifts, expected);
      EXPECT_EQ(panel.TrueOfLast(kChecked), kChecked);
      std::vector<std::string> told;
      for (const std::int16_t shift : expected) told.push_back(RealignmentMessage(shift));
      EXPECT_EQ(panel.notice.notices, told);
    }
  }
}

// Bytes lost on the way shift the count; each time, the pauses bring it back.
TEST(FrameAlignmentOnPty, ALostByteMidSessionIsRealignedAfter) {
  PanelOnTimedBoard panel({.pause = milliseconds(25), .loss = 0.004}, 3);
  panel.OpenAndStart();
  ASSERT_TRUE(panel.ShownAtLeast(250));
  EXPECT_GE(panel.shifts.size(), 1u);
  // A lost byte spoils its frame and the few that the pauses need; without the realignment the
  // count stays off after the first loss, three times in four.
  EXPECT_GE(panel.TrueOfLast(200), 170u);
}

// A board that streams back to back gives no pause to go by: the count runs on as designed,
// out of step as the opening left it, and the user is told nothing.
TEST(FrameAlignmentOnPty, ABackToBackStreamNeverRealigns) {
  PanelOnTimedBoard panel({.pause = milliseconds(0), .first_byte = 2});
  panel.OpenAndStart();
  ASSERT_TRUE(panel.ShownAtLeast(1000));
  EXPECT_EQ(panel.shifts, std::vector<std::int16_t>{});
  EXPECT_EQ(panel.notice.notices, std::vector<std::string>{});
  EXPECT_EQ(panel.TrueOfLast(100), 0u) << "still as the opening left it";
}

// An adapter's latency timer splits frames at wandering places, so the line has quiet spells
// inside frames too: a count in step never moves off it. One test per line, so that they run
// side by side.
namespace {

struct SplitReads {
  double pause_ms;
  double latency_ms;
};

class SplitReadsOnPty : public testing::TestWithParam<SplitReads> {};

// Names such as Pause25msAdapter16ms.
std::string LineName(const testing::TestParamInfo<SplitReads>& line) {
  return "Pause" + std::to_string(static_cast<int>(line.param.pause_ms)) + "msAdapter" +
         std::to_string(static_cast<int>(line.param.latency_ms)) + "ms";
}

}  // namespace

TEST_P(SplitReadsOnPty, WithPausesInsideFramesNeverRealignFalsely) {
  const SplitReads c = GetParam();
  PanelOnTimedBoard panel({.pause = Ms(c.pause_ms), .adapter_latency = Ms(c.latency_ms)}, 11);
  panel.OpenAndStart();
  ASSERT_TRUE(panel.ShownAtLeast(400));
  EXPECT_EQ(panel.shifts, std::vector<std::int16_t>{});
  EXPECT_EQ(panel.TrueOfLast(400), 400u);
}

INSTANTIATE_TEST_SUITE_P(FrameAlignmentOnPty, SplitReadsOnPty,
                         testing::Values(SplitReads{0, 16}, SplitReads{0, 8}, SplitReads{0, 4},
                                         SplitReads{5, 4}, SplitReads{5, 16}, SplitReads{25, 16},
                                         SplitReads{25, 7}),
                         LineName);

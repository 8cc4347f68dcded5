#include <gtest/gtest.h>

#include <QTimer>
#include <functional>
#include <string>

#include "tests/serial/serial_test_support.h"

namespace {

using std::chrono::milliseconds;

// The window's refresh, run by hand: the test says when the next refresh starts.
struct ManualRefresh final : RefreshSchedule {
  void RequestRefresh() override { ++requests; }
  void SetBeforeRefresh(std::function<bool()> take) override { before = std::move(take); }
  // What a refresh does first; true when the port wants the next one too.
  bool StartRefresh() { return before(); }

  int requests = 0;
  std::function<bool()> before;
};

struct PacedOnPty : ::testing::Test, SerialOnPty {
  PacedOnPty() {
    MSComm1.PaceReadsBy(refresh);
    MSComm1.SetPortOpen(true);
    EXPECT_TRUE(MSComm1.PortOpen());
  }
  // Writes bytes and gives the event loop time to read them, were it to.
  void WriteAndWait(std::string_view bytes) {
    board.Write(bytes);
    PumpEventsFor(milliseconds(60));
  }

  ManualRefresh refresh;
};

}  // namespace

// The first bytes after a quiet spell are read at once; later ones wait in the line for the
// refresh, which takes them all, in order, each with its own OnComm, before it shows anything.
TEST_F(PacedOnPty, BytesThatComeWhileARefreshIsDueWaitForItAndArriveInOrder) {
  board.Write("\x01\x02\x03\x04");
  ASSERT_TRUE(PumpEventsUntil([&] { return inputs.size() == 4; }));
  EXPECT_GE(refresh.requests, 1) << "the port asks for the refresh that takes the next bytes";

  WriteAndWait("\x05\x06\x07\x08\x09");
  EXPECT_EQ(inputs.size(), 4u) << "held in the line until the refresh";

  EXPECT_TRUE(refresh.StartRefresh()) << "it read bytes, so it wants the next refresh too";
  EXPECT_EQ(Received(), "\x01\x02\x03\x04\x05\x06\x07\x08\x09");
  EXPECT_EQ(inputs.size(), 9u) << "one OnComm per byte";

  WriteAndWait("\x0a\x0b");
  EXPECT_EQ(inputs.size(), 9u);
  EXPECT_TRUE(refresh.StartRefresh());
  EXPECT_EQ(Received().substr(9), "\x0a\x0b");
}

// A refresh that finds the line quiet lets the next byte wake the program by itself, and asks
// for no more refreshes: nothing is left armed.
TEST_F(PacedOnPty, AQuietRefreshHandsReadingBackToTheLine) {
  board.Write("ab");
  ASSERT_TRUE(PumpEventsUntil([&] { return inputs.size() == 2; }));
  EXPECT_FALSE(refresh.StartRefresh()) << "nothing waited";

  const int requests = refresh.requests;
  board.Write("c");
  ASSERT_TRUE(PumpEventsUntil([&] { return inputs.size() == 3; })) << "read without a refresh";
  EXPECT_EQ(Received(), "abc");
  EXPECT_EQ(refresh.requests, requests + 1);
  EXPECT_FALSE(refresh.StartRefresh());
}

// A stream faster than a refresh can hold back is read as it comes, and no byte is lost on the
// way from held reads to free ones.
TEST_F(PacedOnPty, AFastStreamIsReadAsItComesWithEveryByteInOrder) {
  std::string stream;
  for (int i = 0; i < 64 * 1024; ++i) stream += static_cast<char>(i * 7 % 251);
  QTimer screen;  // refreshes as the window runs them, one a screen refresh
  QObject::connect(&screen, &QTimer::timeout, [&] { refresh.StartRefresh(); });
  screen.start(16);
  board.Write("x");
  ASSERT_TRUE(PumpEventsUntil([&] { return inputs.size() == 1; }));
  board.Write(stream);  // runs the event loop whenever the line is full
  ASSERT_TRUE(PumpEventsUntil([&] { return inputs.size() == stream.size() + 1; }));
  screen.stop();
  while (refresh.StartRefresh()) {
  }
  EXPECT_EQ(Received(), "x" + stream);
}

// Held reads do not hide a hang-up: it is reported at once, and the port is closed.
TEST_F(PacedOnPty, AHangUpWhileReadsAreHeldIsReportedWithoutARefresh) {
  board.Write("ab");
  ASSERT_TRUE(PumpEventsUntil([&] { return inputs.size() == 2; }));
  board.HangUp();
  ASSERT_TRUE(PumpEventsUntil([&] { return !failures.empty(); }));
  EXPECT_FALSE(MSComm1.PortOpen());
  EXPECT_FALSE(refresh.StartRefresh()) << "a closed port holds nothing";
}

// Closing and opening again starts with reads free: the first byte is read at once.
TEST_F(PacedOnPty, ReopeningStartsWithReadsFree) {
  board.Write("ab");
  ASSERT_TRUE(PumpEventsUntil([&] { return inputs.size() == 2; }));
  MSComm1.SetPortOpen(false);
  MSComm1.SetPortOpen(true);
  board.Write("c");
  ASSERT_TRUE(PumpEventsUntil([&] { return inputs.size() == 3; }));
  EXPECT_EQ(Received(), "abc");
}

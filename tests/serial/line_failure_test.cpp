#include <gtest/gtest.h>

#include <string>

#include "tests/serial/process_usage.h"
#include "tests/serial/serial_test_support.h"

namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

struct LineFailureOnPty : ::testing::Test, SerialOnPty {
  LineFailureOnPty() : device(board.SlavePath()) {
    MSComm1.SetPortOpen(true);
    EXPECT_TRUE(MSComm1.PortOpen());
  }
  // The board comes back on a new pseudo-terminal, as a replugged adapter would.
  void ExpectTheNextOpeningWorks() {
    PtyPair replugged;
    ports.devices[2] = replugged.SlavePath();
    MSComm1.SetPortOpen(true);
    MSComm1.SetOutput("\x2a");
    EXPECT_EQ(replugged.Read(1), "\x2a");
  }

  const std::string device;
};

}  // namespace

TEST_F(LineFailureOnPty, AHangUpIsReportedOnceAtOnceAndLeavesNothingSpinning) {
  MSComm1.SetOutput("\x01");
  ASSERT_EQ(board.Read(1), "\x01");

  const auto hung_up_at = Clock::now();
  board.HangUp();
  ASSERT_TRUE(PumpEventsUntil([&] { return !failures.empty(); }, milliseconds(2000)));
  const auto report_delay = Clock::now() - hung_up_at;
  RecordProperty(
      "report_delay_us",
      std::to_string(std::chrono::duration_cast<std::chrono::microseconds>(report_delay).count()));
  EXPECT_LT(report_delay, milliseconds(100));
  EXPECT_TRUE(Contains(failures[0], "COM 2 (" + device + "): the line hung up (board unplugged?)"))
      << failures[0];
  EXPECT_FALSE(MSComm1.PortOpen());

  // Qt's read notifier fires without end on a hung-up line that stays open: a second of
  // the event loop then costs a second of CPU.
  const double cpu_before = ProcessCpuSeconds();
  RunEventLoopFor(milliseconds(1000));
  const double cpu_used = ProcessCpuSeconds() - cpu_before;
  RecordProperty("cpu_ms_in_the_second_after", std::to_string(cpu_used * 1000));
  EXPECT_LT(cpu_used, 0.2);
  EXPECT_EQ(failures.size(), 1u) << "one report per failure";

  ExpectTheNextOpeningWorks();
}

TEST_F(LineFailureOnPty, AHangUpWhileBytesArriveStillHandsOverThoseThatCame) {
  board.Write("abc");
  ASSERT_TRUE(PumpEventsUntil([&] { return inputs.size() == 3; }));
  board.HangUp();
  ASSERT_TRUE(PumpEventsUntil([&] { return !failures.empty(); }));
  PumpEventsFor(milliseconds(50));
  EXPECT_EQ(Received(), "abc");
  EXPECT_EQ(failures.size(), 1u);
}

TEST_F(LineFailureOnPty, AWriteAfterTheLineWentAwayFailsInOutputOnceAndClosesThePort) {
  board.HangUp();  // and the servo moves before the event loop has seen it
  try {
    MSComm1.SetOutput("\x05");
    ADD_FAILURE() << "a write to a hung-up line went through";
  } catch (const SerialPortError& failure) {
    EXPECT_TRUE(Contains(failure.what(), "COM 2 (" + device + ")")) << failure.what();
  }
  EXPECT_FALSE(MSComm1.PortOpen());
  PumpEventsFor(milliseconds(100));
  EXPECT_TRUE(failures.empty()) << "already reported by the throw: " << failures.front();

  ExpectTheNextOpeningWorks();
}

TEST_F(LineFailureOnPty, BytesStillQueuedWhenTheLineHangsUpGiveOneReport) {
  // More than a pseudo-terminal holds, so that Qt keeps the rest for its write notifier.
  MSComm1.SetOutput(std::string(std::size_t{512} * 1024, '\x33'));
  board.HangUp();
  ASSERT_TRUE(PumpEventsUntil([&] { return !failures.empty(); }));
  PumpEventsFor(milliseconds(100));
  EXPECT_EQ(failures.size(), 1u);
  EXPECT_FALSE(MSComm1.PortOpen());
}

TEST_F(LineFailureOnPty, ClosingAndReopeningAfterAFailureReportsNothingMore) {
  board.HangUp();
  ASSERT_TRUE(PumpEventsUntil([&] { return !failures.empty(); }));
  MSComm1.SetPortOpen(false);
  // The freed pseudo-terminal's number may already serve another process.
  ports.devices[2] = MissingDevice(2);
  EXPECT_THROW(MSComm1.SetPortOpen(true), SerialPortError);
  PumpEventsFor(milliseconds(50));
  EXPECT_EQ(failures.size(), 1u);
}

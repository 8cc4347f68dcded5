/*
 * Sends bytes both ways between the real QtSerialPort and a pseudo-terminal whose other end the
 * test holds. The fixture configures and opens the port; incoming bytes then reach the OnComm
 * handler while the test pumps events. Tests that count events therefore pump until the expected
 * number is there and then a little longer, so that a surplus event would show too.
 */
#include <gtest/gtest.h>

#include <string>

#include "tests/serial/serial_test_support.h"

namespace {

// The SerialOnPty base is built before this constructor's body runs, so the settings and handlers
// are in place before the port opens.
struct TransferOnPty : ::testing::Test, SerialOnPty {
  TransferOnPty() {
    MSComm1.SetPortOpen(true);
    EXPECT_TRUE(MSComm1.PortOpen());
  }
};

std::string EveryByteValue() {
  std::string all;
  for (int value = 0; value < 256; ++value) all += static_cast<char>(value);
  return all;
}

}  // namespace

TEST_F(TransferOnPty, EachServoPositionGoesOutAsExactlyItsByte) {
  for (const int position : {0, 4, 50, 100}) MSComm1.SetOutput(std::string(1, char(position)));
  // The length is given because the first byte is zero: a string made from the literal alone would
  // end there and be empty.
  EXPECT_EQ(board.Read(4), std::string("\x00\x04\x32\x64", 4));
  EXPECT_EQ(board.ReadFor(std::chrono::milliseconds(50)), "") << "nothing more went out";
}

// The board's bytes come split and merged in any way; each must reach Input once, in order,
// with its own code, and raise one OnComm.
TEST_F(TransferOnPty, EveryByteValueReachesInputInOrderAcrossSplitAndMergedReads) {
  const std::string all = EveryByteValue();
  std::size_t sent = 0;
  // The sizes add up to 256, one chunk for each stretch of the byte table, which the ASSERT_EQ
  // after the loop confirms.
  for (const std::size_t chunk : {1U, 3U, 7U, 64U, 2U, 1U, 150U, 28U}) {
    board.Write(std::string_view(all).substr(sent, chunk));
    sent += chunk;
    // An odd chunk is followed by 15 ms of events, an even one by none, so 64, 2 and 1 can arrive
    // merged while the first 1, 3 and 7 come apart.
    PumpEventsFor(std::chrono::milliseconds(chunk % 2 ? 15 : 0));
  }
  ASSERT_EQ(sent, all.size());
  ASSERT_TRUE(PumpEventsUntil([&] { return inputs.size() >= all.size(); }));
  PumpEventsFor(std::chrono::milliseconds(30));

  ASSERT_EQ(inputs.size(), all.size()) << "one OnComm per byte";
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    ASSERT_EQ(inputs[i].size(), 1u) << "Input takes InputLen (1) character, at " << i;
    // Where char is signed, bytes from 128 up would compare as negative numbers without the cast.
    EXPECT_EQ(static_cast<unsigned char>(inputs[i][0]), i) << "at " << i;
  }
}

TEST_F(TransferOnPty, RThresholdZeroRaisesNoOnCommButKeepsTheBytesForInput) {
  MSComm1.SetRThreshold(0);
  // With InputLen 0 one Input takes everything that waits, so the second call finds nothing.
  MSComm1.SetInputLen(0);
  board.Write("abc");
  PumpEventsFor(std::chrono::milliseconds(50));
  EXPECT_TRUE(inputs.empty());
  EXPECT_EQ(MSComm1.Input(), "abc");
  EXPECT_EQ(MSComm1.Input(), "");
}

TEST_F(TransferOnPty, AHigherRThresholdRaisesOneOnCommPerThatManyBytes) {
  MSComm1.SetRThreshold(4);
  MSComm1.SetInputLen(4);
  board.Write("abcdef");
  PumpEventsFor(std::chrono::milliseconds(30));
  // The first six bytes complete one group of four and leave "ef" waiting; these two complete the
  // second group.
  board.Write("gh");
  ASSERT_TRUE(PumpEventsUntil([&] { return inputs.size() >= 2; }));
  PumpEventsFor(std::chrono::milliseconds(30));
  EXPECT_EQ(inputs, (std::vector<std::string>{"abcd", "efgh"}));
}

TEST_F(TransferOnPty, BytesThatWaitedBeforeTheOpeningAreNotCounted) {
  MSComm1.SetPortOpen(false);
  board.Write("stale");
  PumpEventsFor(std::chrono::milliseconds(20));
  MSComm1.SetPortOpen(true);
  board.Write("new!");
  ASSERT_TRUE(PumpEventsUntil([&] { return inputs.size() >= 4; }));
  PumpEventsFor(std::chrono::milliseconds(30));
  EXPECT_EQ(Received(), "new!");
}

TEST_F(TransferOnPty, OutputOnAClosedPortIsRefusedAndSendsNothing) {
  MSComm1.SetPortOpen(false);
  EXPECT_THROW(MSComm1.SetOutput("\x05"), SerialPortError);
  EXPECT_EQ(board.ReadFor(std::chrono::milliseconds(30)), "");
}

/*
 * Puts QtSerialPort under volume over a pseudo-terminal: ten thousand single-byte outputs, one
 * block of a megabyte, and a hundred megabytes coming in. The data is computed from each byte's
 * place, so what arrives can be checked without storing the flood. The fixture opens the port, and
 * the flood test puts its own OnComm handler in place of the one that keeps every input.
 */
#include <gtest/gtest.h>

#include <QTimer>
#include <string>

#include "tests/serial/process_usage.h"
#include "tests/serial/serial_test_support.h"

namespace {

using std::chrono::milliseconds;

struct VolumeOnPty : ::testing::Test, SerialOnPty {
  VolumeOnPty() {
    MSComm1.SetPortOpen(true);
    EXPECT_TRUE(MSComm1.PortOpen());
  }
};

// Servo positions that change every byte, so that a lost, doubled or swapped byte shows.
std::string Positions(std::size_t count) {
  // 37 and 101 have no common factor, so the values run through all positions from 0 to 100 before
  // repeating: 0, 37, 74, 10 and so on.
  std::string positions;
  for (std::size_t i = 0; i < count; ++i) positions += static_cast<char>((i * 37) % 101);
  return positions;
}

// The board's flood: a byte that changes with its place, on a period prime to every read size.
char FloodByte(std::size_t place) {
  // A lost or doubled block of 65536 bytes would shift the pattern by 65536 % 251 = 25 places, so
  // it could not go unnoticed.
  return static_cast<char>(place % 251);
}

constexpr std::size_t kMegabyte = std::size_t{1024} * 1024;

}  // namespace

TEST_F(VolumeOnPty, TenThousandOutputsFromTheEventLoopPutExactlyTenThousandBytesOnTheLine) {
  const std::string positions = Positions(10000);
  std::size_t next = 0;
  // One Output per event, as one per servo move.
  QTimer mover;
  // An interval of 0 fires each time the event loop has handled its waiting events.
  mover.setInterval(0);
  QObject::connect(&mover, &QTimer::timeout, [&] {
    MSComm1.SetOutput(std::string_view(positions).substr(next++, 1));
    if (next == positions.size()) mover.stop();
  });
  mover.start();

  // The timer fires only while events are processed, so this read has to keep the event loop
  // running as it waits.
  const std::string line = board.Read(positions.size(), milliseconds(30000));
  EXPECT_EQ(next, positions.size());
  ASSERT_EQ(line.size(), positions.size());
  // Comparing inside EXPECT_TRUE keeps a mismatch from printing both long strings.
  EXPECT_TRUE(line == positions) << "the bytes on the line differ from those sent";
  EXPECT_EQ(board.ReadFor(milliseconds(50)), "");
  EXPECT_TRUE(failures.empty());
}

TEST_F(VolumeOnPty, MoreThanTheLineHoldsIsSentWholeFromTheEventLoop) {
  const std::string block = Positions(1 * kMegabyte);
  MSComm1.SetOutput(block);  // returns at once; the rest waits in Qt's buffer
  const std::string line = board.Read(block.size(), milliseconds(30000));
  ASSERT_EQ(line.size(), block.size());
  EXPECT_TRUE(line == block) << "the bytes on the line differ from those sent";
  // The streamed part is evaluated only when the check fails, that is when failures has a first
  // element.
  EXPECT_TRUE(failures.empty()) << failures.front();
  EXPECT_TRUE(MSComm1.PortOpen());
}

TEST_F(VolumeOnPty, AFloodOfAHundredMegabytesIsHandedOverToTheLastByteInFlatMemory) {
  constexpr std::size_t kTotal = 100 * kMegabyte;
  std::size_t received = 0;
  // kTotal stands for no wrong byte yet, as real places run from 0 to kTotal - 1. The handler sets
  // it once, so it keeps the first fault.
  std::size_t first_wrong = kTotal;
  std::size_t resident_after_first_10mb = 0;
  // The fixture's handler would store a string per byte, and that growth would hide what the
  // memory check is after.
  MSComm1.SetOnComm([&] {
    const std::string input = MSComm1.Input();
    if (first_wrong == kTotal && (input.size() != 1 || input[0] != FloodByte(received)))
      first_wrong = received;
    if (++received == 10 * kMegabyte) resident_after_first_10mb = ResidentBytes();
  });

  std::string chunk(std::size_t{64} * 1024, '\0');
  // A hundred megabytes are exactly 1600 chunks of 64 KiB, so the last chunk ends at kTotal.
  for (std::size_t sent = 0; sent < kTotal; sent += chunk.size()) {
    for (std::size_t i = 0; i < chunk.size(); ++i) chunk[i] = FloodByte(sent + i);
    board.Write(chunk);
  }
  ASSERT_TRUE(PumpEventsUntil([&] { return received >= kTotal; }, milliseconds(30000)))
      << received << " of " << kTotal << " bytes arrived";
  PumpEventsFor(milliseconds(20));
  const std::size_t resident_at_end = ResidentBytes();
  RecordProperty("resident_after_first_10mb_kb", std::to_string(resident_after_first_10mb / 1024));
  RecordProperty("resident_at_end_kb", std::to_string(resident_at_end / 1024));

  EXPECT_EQ(received, kTotal) << "one OnComm per byte";
  EXPECT_EQ(first_wrong, kTotal) << "the first byte out of order";
  ASSERT_GT(resident_after_first_10mb, 0u);
  // The allowance is 5 MB for the 90 MB that follow the first measurement, so keeping even one
  // byte in 18 would fail.
  EXPECT_LT(resident_at_end, resident_after_first_10mb + 5 * kMegabyte)
      << "resident memory grew from " << resident_after_first_10mb << " to " << resident_at_end;
  EXPECT_TRUE(failures.empty());
}

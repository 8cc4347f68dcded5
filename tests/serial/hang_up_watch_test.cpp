/*
 * Tests SerialHangUpWatch directly on a QSerialPort over a pseudo-terminal, without the serial
 * facade. The fixture opens the port first, each test then attaches a watch that counts its
 * reports, and the event loop is pumped so that they can arrive. Ordinary traffic must give none,
 * a hang-up exactly one.
 */
#include <gtest/gtest.h>

#include <QSerialPort>
#include <memory>

#include "platform/qt_serial/serial_hang_up_watch.h"
#include "tests/serial/pty_pair.h"

namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

// The watch on its own, on a QSerialPort whose errors nobody hears: whatever Qt makes of a
// hang-up, the watch must tell of it.
struct HangUpWatchOnPty : ::testing::Test {
  HangUpWatchOnPty() {
    port.setPortName(QString::fromStdString(board.SlavePath()));
    EXPECT_TRUE(port.open(QIODevice::ReadWrite));
  }

  PtyPair board;
  QSerialPort port;
  int hang_ups = 0;
};

}  // namespace

TEST_F(HangUpWatchOnPty, StaysQuietWhileTheLineCarriesBytes) {
  SerialHangUpWatch watch(port, [&] { ++hang_ups; });
  board.Write("abc");
  port.write("xyz");
  EXPECT_EQ(board.Read(3), "xyz");
  PumpEventsFor(milliseconds(50));
  EXPECT_EQ(port.readAll(), "abc");
  EXPECT_EQ(hang_ups, 0);
}

TEST_F(HangUpWatchOnPty, TellsOnceAtOnceWhenTheLineHangsUp) {
  SerialHangUpWatch watch(port, [&] {
    ++hang_ups;
    port.close();
  });
  const auto hung_up_at = Clock::now();
  board.HangUp();
  ASSERT_TRUE(PumpEventsUntil([&] { return hang_ups > 0; }, milliseconds(2000)));
  EXPECT_LT(Clock::now() - hung_up_at, milliseconds(100));
  // Time for a second report to show itself; the wait above ends at the first.
  PumpEventsFor(milliseconds(100));
  EXPECT_EQ(hang_ups, 1);
}

TEST_F(HangUpWatchOnPty, MayBeDestroyedFromItsOwnReport) {
  std::unique_ptr<SerialHangUpWatch> watch;
  watch = std::make_unique<SerialHangUpWatch>(port, [&] {
    ++hang_ups;
    // Destroys the watch while its callback is still running, and the lambda then uses its
    // captures to close the port, so the watch's reporting code must allow for both.
    watch.reset();
    port.close();
  });
  board.HangUp();
  ASSERT_TRUE(PumpEventsUntil([&] { return hang_ups > 0; }, milliseconds(2000)));
  PumpEventsFor(milliseconds(50));
  EXPECT_EQ(hang_ups, 1);
  EXPECT_EQ(watch, nullptr);
}

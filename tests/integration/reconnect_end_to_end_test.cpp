#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "app/panel_app.h"
#include "tests/serial/fake_serial_devices.h"
#include "tests/serial/pty_pair.h"
#include "tests/serial/scoped_environment.h"
#include "tests/serial/udev_link.h"
#include "tools/board_sim/simulated_board.h"

using namespace std::chrono_literals;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Sonar 300 (44 + 256), infrared 77, pulse 150; then sonar 16, infrared 5, pulse 26.
const std::string kFirstFrame("\x2c\x01\x4d\x96", 4);
const std::string kSecondFrame("\x10\x00\x05\x1a", 4);
// Far more than the second it takes; a loaded machine may be slow.
constexpr auto kBackWithin = 5s;

// The panel as the program runs it, on the system's COM map and this user's bindings, over a
// /dev of the test's own whose devices are pseudo-terminals of the test.
struct ReconnectEndToEnd : ::testing::Test {
  ReconnectEndToEnd() { fs::create_directories(dev); }

  void Start() {
    ASSERT_TRUE(panel.Start());
    QCoreApplication::processEvents();
  }
  QWidget& Window() { return panel.View().Window(); }
  std::string BoxText(const char* name) {
    return Window().findChild<QLineEdit*>(name)->text().toStdString();
  }
  QLabel* Notice() { return Window().findChild<QLabel*>("Notice"); }
  void OpenByAMove(PtyPair& board) {
    auto* servo = Window().findChild<QScrollBar*>("SERVO");
    QTest::keyClick(servo, Qt::Key_Right);
    ASSERT_EQ(board.Read(1), std::string(1, static_cast<char>(servo->value())));
  }
  void ExpectReadings(const std::string& sonar, const std::string& infrared,
                      const std::string& pulse) {
    ASSERT_TRUE(PumpEventsUntil([&] { return BoxText("Text1") == pulse; }))
        << "pulse box shows " << BoxText("Text1");
    EXPECT_EQ(BoxText("Text3"), sonar);
    EXPECT_EQ(BoxText("Text4"), infrared);
  }
  // Reads, then half a frame, then the line hangs up and the panel says so.
  void ReadThenHangUpMidFrame(PtyPair& board) {
    OpenByAMove(board);
    board.Write(kFirstFrame);
    ExpectReadings("300", "77", "150");
    board.Write(kFirstFrame.substr(0, 2));
    ASSERT_TRUE(PumpEventsUntil([&] { return panel.Form().State().FramePosition == 2; }));
    board.HangUp();
    ASSERT_TRUE(PumpEventsUntil([&] { return Notice()->isVisible(); }));
    EXPECT_NE(Notice()->text().toStdString().find("hung up"), std::string::npos)
        << Notice()->text().toStdString();
  }
  // The panel takes the device up with no move or click, drops the report, sends nothing,
  // and counts frames from the first byte after the reopening.
  void ExpectTakenUpAndShownRight(PtyPair& board) {
    const Clock::time_point back = Clock::now();
    ASSERT_TRUE(PumpEventsUntil([&] { return panel.MSComm1().PortOpen(); }, kBackWithin))
        << "not reopened";
    RecordProperty(
        "reopen_ms",
        std::to_string(
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - back).count()));
    EXPECT_FALSE(Notice()->isVisible()) << Notice()->text().toStdString();
    EXPECT_EQ(board.ReadFor(100ms), "") << "nothing sent, nothing replayed";
    board.Write(kSecondFrame);
    ExpectReadings("16", "5", "26");
  }

  TempFolder config;
  ScopedEnvironment xdg{"XDG_CONFIG_HOME", config.Path().string()};
  fs::path com2 = config.Path() / "servo-panel" / "com2";
  TempFolder root;
  fs::path dev = root.Path() / "dev";
  fs::path by_id = dev / "serial" / "by-id";
  PanelApp panel{SystemComPortMap(), {std::make_shared<FakeSerialDevices>(), by_id}};
};

}  // namespace

TEST_F(ReconnectEndToEnd, ANewDeviceAtTheLinksTargetIsTakenUpAndItsFramesShowRight) {
  PointAt(com2, dev / "ttyUSB0");
  PtyPair first;
  PointAt(dev / "ttyUSB0", first.SlavePath());
  Start();
  ReadThenHangUpMidFrame(first);
  fs::remove(dev / "ttyUSB0");

  PtyPair second;
  PointAt(dev / "ttyUSB0", second.SlavePath());
  ExpectTakenUpAndShownRight(second);
}

TEST_F(ReconnectEndToEnd, ARenumberedAdapterBehindItsStableNameIsTakenUpAndItsFramesShowRight) {
  const fs::path stable = by_id / "usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";
  PointAt(com2, stable);
  PtyPair first;
  PointAt(dev / "ttyUSB0", first.SlavePath());
  PointAt(stable, "../../ttyUSB0");
  Start();
  ReadThenHangUpMidFrame(first);
  fs::remove(stable);
  fs::remove(by_id);
  fs::remove(dev / "ttyUSB0");

  PtyPair second;
  PointAt(dev / "ttyUSB1", second.SlavePath());
  fs::create_directories(by_id);
  PointAt(stable, "../../ttyUSB1");
  ExpectTakenUpAndShownRight(second);
}

TEST_F(ReconnectEndToEnd, NothingIsOpenedByItselfBeforeTheFirstMove) {
  PointAt(com2, dev / "ttyUSB0");
  Start();
  PtyPair board;
  PointAt(dev / "ttyUSB0", board.SlavePath());
  PumpEventsFor(500ms);
  EXPECT_FALSE(panel.MSComm1().PortOpen()) << "start-up leaves the port closed";
}

// As servo-board-sim --link com2 --unplug-every does it: the binding com2 points at the board's
// plugged-in name, which goes with the cable, as a USB adapter's name under /dev/serial/by-id
// does, and comes back pointing at a new pseudo-terminal, whose number may well be the old one.
// A move meanwhile is told that the device is unplugged and waited for, not that the binding is
// wrong.
TEST_F(ReconnectEndToEnd, TheSimulatedBoardPulledAndPluggedBackInIsTakenUpAgain) {
  SimulatedBoard board;
  const fs::path plugged_in = by_id / "board-1";
  PointAt(plugged_in, board.DevicePath());
  PointAt(com2, plugged_in);
  board.Start();
  Start();
  auto* servo = Window().findChild<QScrollBar*>("SERVO");
  QTest::keyClick(servo, Qt::Key_Right);
  ASSERT_TRUE(panel.MSComm1().PortOpen());
  ASSERT_TRUE(PumpEventsUntil([&] { return BoxText("Text3") != "000"; }, kBackWithin))
      << "no readings from the board";

  board.Unplug();
  fs::remove(plugged_in);
  ASSERT_TRUE(PumpEventsUntil([&] { return !panel.MSComm1().PortOpen(); }, kBackWithin));
  EXPECT_TRUE(Notice()->isVisible());
  QTest::keyClick(servo, Qt::Key_Right);
  const std::string told = Notice()->toolTip().isEmpty() ? Notice()->text().toStdString()
                                                         : Notice()->toolTip().toStdString();
  EXPECT_NE(told.find("COM 2 (" + plugged_in.string() + "): no such device (unplugged?)."),
            std::string::npos)
      << told;
  EXPECT_NE(told.find("Waiting for it: the port opens by itself once it is back."),
            std::string::npos)
      << told;
  EXPECT_EQ(told.find("choose one"), std::string::npos) << told;
  EXPECT_TRUE(fs::is_symlink(com2)) << "the binding stays";

  board.Replug();
  PointAt(plugged_in, board.DevicePath());
  ASSERT_TRUE(PumpEventsUntil([&] { return panel.MSComm1().PortOpen(); }, kBackWithin))
      << "not taken up again";
  EXPECT_FALSE(Notice()->isVisible());
  // Readings flow again: the sonar box changes as the simulated room turns.
  const std::string shown = BoxText("Text3");
  EXPECT_TRUE(PumpEventsUntil([&] { return BoxText("Text3") != shown; }, kBackWithin));
}

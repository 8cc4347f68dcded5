/*
 * Follows a port through opening, refusal, moving to another COM number and reopening, first on
 * the serial facade and then through Form1's handlers. TestComPorts says which device a COM number
 * leads to, and tests change its entries between attempts to play an adapter that is plugged in
 * later. Pseudo-terminals stand for the boards, so a test can see which one got a byte and that
 * the other got nothing. A refused opening must leave the port closed, with the next attempt free
 * to succeed.
 */
#include <gtest/gtest.h>

#include <QProcess>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <memory>
#include <string>
#include <vector>

#include "form/form1.h"
#include "platform/qt_serial/port_lock.h"
#include "test_support/call_log.h"
#include "test_support/recording_notice.h"
#include "test_support/recording_panel_view.h"
#include "tests/serial/fake_serial_devices.h"
#include "tests/serial/serial_test_support.h"

namespace {

struct OpeningOnPty : ::testing::Test, SerialOnPty {};

// How long a test listens before it takes a line to be silent.
constexpr std::chrono::milliseconds kQuiet{40};

}  // namespace

TEST_F(OpeningOnPty, AMissingDeviceIsRefusedNamingPortAndDeviceThenTheNextOpeningWorks) {
  ports.devices[2] = MissingDevice(2);
  try {
    MSComm1.SetPortOpen(true);
    ADD_FAILURE() << "a missing device opened";
  } catch (const SerialPortError& refusal) {
    const std::string message = refusal.what();
    EXPECT_TRUE(Contains(message, "COM 2 (" + MissingDevice(2) + "): no such device")) << message;
  }
  EXPECT_FALSE(MSComm1.PortOpen());
  // The byte must be dropped, not queued: the same value is sent after the opening, and a second
  // copy would show in the ReadFor below.
  EXPECT_THROW(MSComm1.SetOutput("\x07"), SerialPortError);

  ports.devices[2] = board.SlavePath();
  MSComm1.SetPortOpen(true);
  EXPECT_TRUE(MSComm1.PortOpen());
  MSComm1.SetOutput("\x07");
  EXPECT_EQ(board.Read(1), "\x07") << "only the byte sent after the opening";
  EXPECT_EQ(board.ReadFor(kQuiet), "");
}

// Two panels after the same unplugged adapter: the one that tries second must not read the
// other's passing lock as a holder of a device that is not there.
TEST(OpeningMissingDevice, IsNoSuchDeviceEvenWhileAnotherProgramHoldsItsLock) {
  TestComPorts ports;
  QtSerialPort MSComm1(ports.Map());
  ConfigureAsAtStartUp(MSComm1);
  // The lock has to name a process that is alive, or it could pass for a stale one.
  QProcess holder;
  holder.start("sleep", {"60"});
  ASSERT_TRUE(holder.waitForStarted(10000));
  const std::vector<std::string> folders = LockFolders();
  ASSERT_FALSE(folders.empty());
  const std::string lock = folders.front() + "/" + LockNames(MissingDevice(2)).front();
  {
    std::ofstream file(lock);
    // The process number right-aligned in ten characters, then a newline: 4321 is written as six
    // spaces and the four digits.
    file << std::setw(10) << holder.processId() << "\n";
  }
  // Stays in place if the opening succeeds, so the check below fails with a readable text.
  std::string message = "opened";
  try {
    MSComm1.SetPortOpen(true);
  } catch (const SerialPortError& refusal) {
    message = refusal.what();
  }
  // Lock and helper process go before the check, so that a failed one leaves neither behind.
  std::filesystem::remove(lock);
  holder.kill();
  holder.waitForFinished(10000);
  EXPECT_TRUE(Contains(message, "COM 2 (" + MissingDevice(2) + "): no such device")) << message;
}

TEST(OpeningMissingDevice, TheRefusalListsTheDevicesPresentNowAndPointsAtThePortBox) {
  auto present = std::make_shared<FakeSerialDevices>();
  TestComPorts ports;
  QtSerialPort MSComm1(ports.Map(), present);
  ConfigureAsAtStartUp(MSComm1);
  // Tries one opening and returns the refusal's text, or "opened" if there was none.
  const auto refusal = [&] {
    try {
      MSComm1.SetPortOpen(true);
    } catch (const SerialPortError& failure) {
      return std::string(failure.what());
    }
    return std::string("opened");
  };
  const std::string none = refusal();
  EXPECT_TRUE(Contains(none, "COM 2 (" + MissingDevice(2) + "): no such device")) << none;
  EXPECT_TRUE(Contains(none, "No serial device is present")) << none;

  // Looked for afresh: the adapter plugged in since is listed.
  present->devices = {{"ttyUSB0", "/dev/ttyUSB0", "FT232R USB UART", "FTDI", "A50285BI"},
                      {"ttyACM0", "/dev/ttyACM0", "Uno", "Arduino", ""}};
  const std::string two = refusal();
  EXPECT_TRUE(
      Contains(two, "\nttyUSB0: FT232R USB UART (FTDI, A50285BI)\nttyACM0: Uno (Arduino)\n"))
      << two;
  EXPECT_TRUE(Contains(two, "Right-click the port box")) << two;
  EXPECT_FALSE(MSComm1.PortOpen());
}

TEST_F(OpeningOnPty, ACommPortChangeMovesTheOpenPortAtOnce) {
  PtyPair com3;
  ports.devices[3] = com3.SlavePath();
  MSComm1.SetPortOpen(true);
  MSComm1.SetOutput("\x01");
  ASSERT_EQ(board.Read(1), "\x01");

  MSComm1.SetCommPort(3);
  EXPECT_TRUE(MSComm1.PortOpen());
  MSComm1.SetOutput("\x02");
  EXPECT_EQ(com3.Read(1), "\x02");
  EXPECT_EQ(board.ReadFor(kQuiet), "") << "nothing more on the old port";

  com3.Write("r");
  ASSERT_TRUE(PumpEventsUntil([&] { return !inputs.empty(); }));
  EXPECT_EQ(Received(), "r");
}

TEST_F(OpeningOnPty, ACommPortChangeToAMissingDeviceLeavesThePortClosed) {
  MSComm1.SetPortOpen(true);
  EXPECT_THROW(MSComm1.SetCommPort(4), SerialPortError);
  EXPECT_FALSE(MSComm1.PortOpen()) << "so that the next servo move tries again";
  // The new number is kept although the move failed, so once the map has a device for COM 4,
  // opening again is enough.
  EXPECT_EQ(MSComm1.CommPort(), 4);

  PtyPair com4;
  ports.devices[4] = com4.SlavePath();
  MSComm1.SetPortOpen(true);
  MSComm1.SetOutput("\x04");
  EXPECT_EQ(com4.Read(1), "\x04");
  EXPECT_EQ(board.ReadFor(kQuiet), "");
}

TEST_F(OpeningOnPty, AChangeBeforeTheOpeningOnlyChoosesThePort) {
  PtyPair com3;
  ports.devices[3] = com3.SlavePath();
  MSComm1.SetCommPort(3);
  EXPECT_FALSE(MSComm1.PortOpen());
  MSComm1.SetPortOpen(true);
  MSComm1.SetOutput("\x03");
  EXPECT_EQ(com3.Read(1), "\x03");
  EXPECT_EQ(board.ReadFor(kQuiet), "");
}

TEST_F(OpeningOnPty, EverySuccessfulOpeningIsToldBeforeItsFirstByteAndNoFailedOne) {
  std::vector<std::string> events;
  MSComm1.SetOnOpened(
      [&] { events.push_back("opened COM " + std::to_string(MSComm1.CommPort())); });
  // Input is taken inside the handler, so each byte is logged in its place among the openings.
  MSComm1.SetOnComm([&] { events.push_back("byte " + MSComm1.Input()); });
  PtyPair com3;
  ports.devices[3] = com3.SlavePath();

  MSComm1.SetPortOpen(true);  // the first opening
  board.Write("a");
  ASSERT_TRUE(PumpEventsUntil([&] { return events.size() == 2; }));
  MSComm1.SetCommPort(3);  // a move
  com3.Write("b");
  ASSERT_TRUE(PumpEventsUntil([&] { return events.size() == 4; }));
  EXPECT_THROW(MSComm1.SetCommPort(4), SerialPortError);  // a failed move
  // The failed move closed the port, so this only chooses COM 3; the SetPortOpen after it does the
  // opening, which is why "opened COM 3" is logged once more and not twice.
  MSComm1.SetCommPort(3);
  MSComm1.SetPortOpen(true);  // a reopening
  com3.Write("c");
  ASSERT_TRUE(PumpEventsUntil([&] { return events.size() == 6; }));
  EXPECT_EQ(events, (std::vector<std::string>{"opened COM 2", "byte a", "opened COM 3", "byte b",
                                              "opened COM 3", "byte c"}));
}

namespace {

// The window's handlers over the real serial facade, the board on a pseudo-terminal.
struct Form1OnPty : ::testing::Test {
  Form1OnPty() { form.Load(); }
  // Acts as the scroll bar does: the view holds the new position before the handler runs. The
  // board gets the position as one byte.
  void Move(std::int16_t position) {
    view.value = position;
    form.Change(ScrollBarName::SERVO);
  }

  PtyPair board;
  TestComPorts ports;
  QtSerialPort MSComm1{ports.Map()};
  CallLog log;
  RecordingPanelView view{log};
  RecordingNotice notice;
  // Declared last because it is built on the view, port and notice above, and so it is destroyed
  // before them.
  Form1 form{view, MSComm1, notice};
};

}  // namespace

TEST_F(Form1OnPty, AServoMoveToAMissingPortTellsTheUserAndTheNextMoveOpensAndSends) {
  Move(60);
  ASSERT_EQ(notice.notices.size(), 1u);
  EXPECT_TRUE(Contains(notice.notices[0], "COM 2 (" + MissingDevice(2) + ")")) << notice.notices[0];
  EXPECT_FALSE(MSComm1.PortOpen());
  EXPECT_TRUE(form.Running());

  ports.devices[2] = board.SlavePath();
  Move(61);
  // 0x3d is 61, the second move; a 60 kept from the refused one would have come first.
  EXPECT_EQ(board.Read(1), "\x3d");
  EXPECT_EQ(board.ReadFor(kQuiet), "") << "nothing for the failed move";
  EXPECT_EQ(notice.notices.size(), 1u);
}

TEST_F(Form1OnPty, TheBoardsFramesReachTheTextBoxesOnceTheServoHasMoved) {
  ports.devices[2] = board.SlavePath();
  // The port is opened by the first servo move, so without it the frame would not be read.
  Move(50);
  ASSERT_EQ(board.Read(1), "\x32");
  // The sonar value comes low byte first: 0x2c + 256 * 0x01 = 44 + 256 = 300. The length is given
  // so that the string is these four bytes whatever they hold.
  board.Write(std::string("\x2c\x01\x28\x07", 4));  // sonar 300, infrared 40, pulse 7
  // Pulse is the frame's last byte, so waiting for its box means the whole frame has come.
  ASSERT_TRUE(PumpEventsUntil([&] { return view.text[0] == "7"; }));
  EXPECT_EQ(view.text[2], "300");
  EXPECT_EQ(view.text[3], "40");
}

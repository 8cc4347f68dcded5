#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/qt_serial/com_port_map.h"
#include "platform/qt_serial/qt_serial_port.h"
#include "tests/serial/fake_serial_devices.h"
#include "tests/serial/process_usage.h"
#include "tests/serial/pty_pair.h"
#include "tests/serial/scoped_environment.h"
#include "tests/serial/serial_test_support.h"
#include "tests/serial/udev_link.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Far more than the second it takes; a loaded machine may be slow.
constexpr auto kBackWithin = 5s;

// The real QtSerialPort on the system's COM map and this user's bindings, over a /dev of the
// test's own: COM 2 is bound to dev/ttyUSB0, or through a stable name under dev/serial/by-id;
// the devices are pseudo-terminals of the test.
struct Reconnect : ::testing::Test {
  Reconnect() {
    fs::create_directories(dev);
    ConfigureAsAtStartUp(MSComm1);
    MSComm1.SetOnComm([this] { received += MSComm1.Input(); });
    MSComm1.SetOnLineFailure([this](const std::string& message) { failures.push_back(message); });
  }
  ~Reconnect() override { MSComm1.SetPortOpen(false); }

  void OpenAndHangUp(PtyPair& board) {
    MSComm1.SetPortOpen(true);
    MSComm1.SetOutput("\x33");
    ASSERT_EQ(board.Read(1), "\x33");
    board.HangUp();
    ASSERT_TRUE(PumpEventsUntil([&] { return !failures.empty(); }));
    EXPECT_FALSE(MSComm1.PortOpen());
  }
  // How long the port takes to open by itself, if it does.
  std::optional<Clock::duration> TimeToReopen() {
    const Clock::time_point back = Clock::now();
    if (!PumpEventsUntil([&] { return MSComm1.PortOpen(); }, kBackWithin)) return std::nullopt;
    return Clock::now() - back;
  }
  void ExpectTheLineWorks(PtyPair& board) {
    board.Write("\x2c\x01\x07\x64");
    EXPECT_TRUE(PumpEventsUntil([&] { return received.size() == 4; }));
    EXPECT_EQ(received, "\x2c\x01\x07\x64") << "only what came after the reopening";
    MSComm1.SetOutput("\x34");
    EXPECT_EQ(board.Read(1), "\x34");
  }

  TempFolder config;
  ScopedEnvironment xdg{"XDG_CONFIG_HOME", config.Path().string()};
  fs::path com2 = config.Path() / "servo-panel" / "com2";
  TempFolder root;
  fs::path dev = root.Path() / "dev";
  fs::path by_id = dev / "serial" / "by-id";
  QtSerialPort MSComm1{SystemComPortMap(), std::make_shared<FakeSerialDevices>()};
  std::string received;
  std::vector<std::string> failures;
};

}  // namespace

TEST_F(Reconnect, ANewDeviceAtTheLinksTargetIsOpenedByItselfAndTheReportStands) {
  PointAt(com2, dev / "ttyUSB0");
  PtyPair first;
  PointAt(dev / "ttyUSB0", first.SlavePath());
  OpenAndHangUp(first);
  fs::remove(dev / "ttyUSB0");  // the adapter is gone
  PumpEventsFor(200ms);
  EXPECT_FALSE(MSComm1.PortOpen()) << "nothing there to open";
  EXPECT_EQ(failures.size(), 1u) << "failed attempts are not reported again";

  PtyPair second;
  PointAt(dev / "ttyUSB0", second.SlavePath());
  const auto delay = TimeToReopen();
  ASSERT_TRUE(delay.has_value()) << "not reopened";
  RecordProperty(
      "reopen_ms",
      std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(*delay).count()));
  EXPECT_EQ(second.ReadFor(100ms), "") << "the reopening sends nothing";
  ExpectTheLineWorks(second);
  EXPECT_EQ(failures.size(), 1u);
}

TEST_F(Reconnect, ARenumberedAdapterIsFoundBehindItsUnchangedStableName) {
  const fs::path stable = by_id / "usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";
  PointAt(com2, stable);
  PtyPair first;
  PointAt(dev / "ttyUSB0", first.SlavePath());
  PointAt(stable, "../../ttyUSB0");
  OpenAndHangUp(first);
  // udev takes the names away, the folder of stable names with the last of them.
  fs::remove(stable);
  fs::remove(by_id);
  fs::remove(dev / "ttyUSB0");
  PumpEventsFor(200ms);
  ASSERT_FALSE(MSComm1.PortOpen());

  // Back in another socket: another number, the same stable name, made in udev's order.
  PtyPair second;
  PointAt(dev / "ttyUSB1", second.SlavePath());
  fs::create_directories(by_id);
  PointAt(stable, "../../ttyUSB1");
  ASSERT_TRUE(TimeToReopen().has_value()) << "not reopened";
  EXPECT_EQ(fs::read_symlink(com2), stable) << "the binding itself is not touched";
  ExpectTheLineWorks(second);
}

TEST_F(Reconnect, AMoveWhileTheLineIsDownIsRefusedAndNeverSentLater) {
  PointAt(com2, dev / "ttyUSB0");
  PtyPair first;
  PointAt(dev / "ttyUSB0", first.SlavePath());
  OpenAndHangUp(first);
  fs::remove(dev / "ttyUSB0");
  // The servo handler's steps: PortOpen reads False, so it opens, which fails.
  ASSERT_FALSE(MSComm1.PortOpen());
  EXPECT_THROW(MSComm1.SetPortOpen(true), SerialPortError);
  EXPECT_THROW(MSComm1.SetOutput("\x40"), SerialPortError);

  PtyPair second;
  PointAt(dev / "ttyUSB0", second.SlavePath());
  ASSERT_TRUE(TimeToReopen().has_value());
  EXPECT_EQ(second.ReadFor(300ms), "") << "no stale position replayed";
}

TEST_F(Reconnect, APortMovedAwayFromWhileDownIsNotTakenUpAgain) {
  PointAt(com2, dev / "ttyUSB0");
  PtyPair first;
  PointAt(dev / "ttyUSB0", first.SlavePath());
  OpenAndHangUp(first);
  MSComm1.SetCommPort(3);

  PtyPair second;
  PointAt(dev / "ttyUSB0", second.SlavePath());
  PumpEventsFor(1s);
  EXPECT_FALSE(MSComm1.PortOpen());
  EXPECT_EQ(MSComm1.CommPort(), 3);
}

TEST_F(Reconnect, ABindingChosenWhileDownIsTakenUpAtOnce) {
  PointAt(com2, dev / "ttyUSB0");
  PtyPair first;
  PointAt(dev / "ttyUSB0", first.SlavePath());
  OpenAndHangUp(first);

  PtyPair other;
  PointAt(dev / "ttyACM0", other.SlavePath());
  PointAt(com2, dev / "ttyACM0");
  ASSERT_TRUE(TimeToReopen().has_value());
  ExpectTheLineWorks(other);
}

// The number of a freed pseudo-terminal goes to the next terminal opened, which is not the board.
TEST_F(Reconnect, AFreedPseudoTerminalNumberThatComesBackIsNotTakenForTheBoard) {
  std::unique_ptr<PtyPair> first = std::make_unique<PtyPair>();
  const std::string number = first->SlavePath();
  PointAt(com2, number);
  OpenAndHangUp(*first);
  first.reset();
  std::vector<std::unique_ptr<PtyPair>> terminals;
  while (terminals.size() < 64 && !fs::exists(number))
    terminals.push_back(std::make_unique<PtyPair>());
  ASSERT_TRUE(fs::exists(number)) << "the number was not given out again";
  PumpEventsFor(500ms);
  EXPECT_FALSE(MSComm1.PortOpen());
}

TEST_F(Reconnect, APortHeldByAnotherIsTakenUpOnceItIsLetGo) {
  PtyPair board;
  PointAt(com2, board.SlavePath());
  QtSerialPort other(SystemComPortMap(), std::make_shared<FakeSerialDevices>());
  ConfigureAsAtStartUp(other);
  other.SetPortOpen(true);
  ASSERT_TRUE(other.PortOpen());
  try {
    MSComm1.SetPortOpen(true);
    ADD_FAILURE() << "a second opener got the port";
  } catch (const SerialPortError& refusal) {
    EXPECT_TRUE(Contains(refusal.what(), "held by another program")) << refusal.what();
  }
  PumpEventsFor(600ms);
  EXPECT_FALSE(MSComm1.PortOpen());

  other.SetPortOpen(false);
  ASSERT_TRUE(TimeToReopen().has_value()) << "not taken up";
  ExpectTheLineWorks(board);
}

// Waiting costs next to nothing: no spinning however long the device stays away.
TEST_F(Reconnect, WaitingForTheDeviceLeavesTheProgramIdle) {
  PointAt(com2, dev / "ttyUSB0");
  PtyPair first;
  PointAt(dev / "ttyUSB0", first.SlavePath());
  OpenAndHangUp(first);
  fs::remove(dev / "ttyUSB0");
  const double cpu_before = ProcessCpuSeconds();
  RunEventLoopFor(1000ms);
  EXPECT_LT(ProcessCpuSeconds() - cpu_before, 0.2);
  EXPECT_EQ(failures.size(), 1u);
}

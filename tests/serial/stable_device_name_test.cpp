/*
 * Tries StableDeviceName and FoldersOnTheWay on a made-up device tree in a temporary folder. The
 * fixture builds the tree anew for each test, with plain files in place of devices and relative
 * links in place of the by-id names, so no real adapter is needed. The first test goes from a
 * device to its stable name, the second from a configured path through its links to the folders to
 * watch.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/qt_serial/device_watch.h"
#include "platform/qt_serial/stable_device_name.h"
#include "tests/serial/scoped_environment.h"

namespace {

namespace fs = std::filesystem;

// A /dev of the test's own: two adapters, one of them with two stable names as udev gives a
// dual-port chip, and a stale name whose device has gone.
struct StableNames : ::testing::Test {
  StableNames() {
    fs::create_directories(by_id);
    for (const char* name : {"ttyUSB0", "ttyUSB1", "ttyACM0"}) std::ofstream(dev / name) << "";
    // A relative target is resolved from the folder that holds the link, so ../../ttyUSB1 in
    // dev/serial/by-id means dev/ttyUSB1.
    fs::create_symlink("../../ttyUSB1", by_id / "usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0");
    fs::create_symlink("../../ttyACM0", by_id / "usb-Arduino_Uno_8573-if00");
    fs::create_symlink("../../ttyACM0", by_id / "usb-Arduino_Uno_8573-if00-alias");
    fs::create_symlink("../../ttyUSB7", by_id / "usb-gone-if00-port0");
  }

  // Members are initialised in the order of declaration, and each path is built from the one above
  // it, so these three must stay in this order.
  TempFolder root;
  fs::path dev = root.Path() / "dev";
  fs::path by_id = dev / "serial" / "by-id";
};

}  // namespace

TEST_F(StableNames, ADeviceIsNamedByTheLinkThatEndsAtItElseByItself) {
  EXPECT_EQ(StableDeviceName((dev / "ttyUSB1").string(), by_id),
            (by_id / "usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0").string());
  // Two links end here. Directory listings come in no fixed order, so the choice has to be made by
  // name for the result to be repeatable.
  EXPECT_EQ(StableDeviceName((dev / "ttyACM0").string(), by_id),
            (by_id / "usb-Arduino_Uno_8573-if00").string())
      << "the first by name";
  EXPECT_EQ(StableDeviceName((dev / "ttyUSB0").string(), by_id), (dev / "ttyUSB0").string());
  EXPECT_EQ(StableDeviceName((dev / "ttyUSB7").string(), by_id), (dev / "ttyUSB7").string())
      << "a missing device is not matched by a stale link to it";
  EXPECT_EQ(StableDeviceName((dev / "ttyUSB1").string(), root.Path() / "none"),
            (dev / "ttyUSB1").string())
      << "no such folder: no adapters with stable names";
}

TEST_F(StableNames, TheFoldersOnTheWayFollowEveryLinkAndStandInForMissingOnes) {
  const fs::path config = root.Path() / "config" / "servo-panel";
  fs::create_directories(config);
  fs::create_symlink(by_id / "usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0", config / "com2");
  fs::create_symlink(root.Path() / "unplugged" / "serial" / "by-id" / "usb-gone", config / "com3");
  // The path goes from config/com2 to the by-id link and on to dev/ttyUSB1. The three folders
  // holding these are expected in path order, not in the order of the walk.
  EXPECT_EQ(FoldersOnTheWay({(config / "com2").string()}),
            (std::vector<fs::path>{config, dev, by_id}));
  // Both com3 and the absent com4 lie in config, which is listed once. The target of com3 has no
  // existing folder nearer than the root.
  EXPECT_EQ(FoldersOnTheWay({(config / "com3").string(), (config / "com4").string()}),
            (std::vector<fs::path>{root.Path(), config}))
      << "a missing folder is watched from the nearest one above it";
  EXPECT_EQ(FoldersOnTheWay({"COM3"}), std::vector<fs::path>{}) << "no file: nothing to watch";
}

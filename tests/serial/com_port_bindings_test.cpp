/*
 * Exercises binding COM ports to devices through symbolic links named comN in the servo-panel
 * folder under XDG_CONFIG_HOME. The fixture points that variable at a temporary folder and uses
 * plain files as devices, so the user's own bindings stay out of it. Tests change links with
 * BindComPort() and UnbindComPort(), then compare the link on disk with what ComPortBinding() and
 * SystemComPortMap() make of it.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "platform/qt_serial/com_port_bindings.h"
#include "platform/qt_serial/com_port_map.h"
#include "tests/serial/scoped_environment.h"

namespace {

namespace fs = std::filesystem;

struct Bindings : ::testing::Test {
  Bindings() {
    fs::create_directories(dev);
    for (const char* name : {"ttyUSB0", "ttyUSB1"}) std::ofstream(dev / name) << "device";
  }
  fs::path Link(int n) const { return config.Path() / "servo-panel" / ("com" + std::to_string(n)); }
  // Sorted because a directory is listed in no fixed order. Comparing the full list also catches
  // temporary files left behind by a rebinding.
  std::vector<std::string> LinkFolderEntries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(config.Path() / "servo-panel"))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  // The order of these members matters: dev is built from devices and xdg from config, and the
  // constructor's body already needs dev.
  TempFolder config;
  TempFolder devices;
  fs::path dev = devices.Path() / "dev";
  ScopedEnvironment xdg{"XDG_CONFIG_HOME", config.Path().string()};
};

std::string Contents(const fs::path& file) {
  std::ifstream in(file);
  return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace

TEST_F(Bindings, ABindingIsTheLinkThatTheMapReadsInAFolderMadeForIt) {
  ASSERT_FALSE(fs::exists(config.Path() / "servo-panel"));
  BindComPort(2, (dev / "ttyUSB0").string());
  ASSERT_TRUE(fs::is_symlink(Link(2)));
  EXPECT_EQ(fs::read_symlink(Link(2)), dev / "ttyUSB0");
  EXPECT_EQ(ComPortBinding(2), (dev / "ttyUSB0").string());
  // The map gives the device with links resolved, while ComPortBinding() gives the target as it
  // was bound.
  EXPECT_EQ(SystemComPortMap()(2).device, fs::canonical(dev / "ttyUSB0").string());
  EXPECT_EQ(ComPortBinding(3), std::nullopt);
  // An unbound port falls back to the serial port numbered one lower: COM 3 is ttyS2.
  EXPECT_EQ(SystemComPortMap()(3).device, "/dev/ttyS2");
}

TEST_F(Bindings, ANewBindingReplacesTheOldAndLeavesNoOtherFile) {
  BindComPort(2, (dev / "ttyUSB0").string());
  BindComPort(2, (dev / "ttyUSB1").string());
  BindComPort(4, "/dev/serial/by-id/usb-unplugged");
  EXPECT_EQ(fs::read_symlink(Link(2)), dev / "ttyUSB1");
  EXPECT_EQ(ComPortBinding(4), "/dev/serial/by-id/usb-unplugged") << "a missing device is kept";
  EXPECT_EQ(LinkFolderEntries(), (std::vector<std::string>{"com2", "com4"}));
}

TEST_F(Bindings, UnbindingRemovesOnlyThatPortsLink) {
  BindComPort(2, (dev / "ttyUSB0").string());
  BindComPort(3, (dev / "ttyUSB1").string());
  UnbindComPort(2);
  // Asks about the link itself. A plain exists() follows it, and would also say no for a link left
  // behind whose device is gone.
  EXPECT_FALSE(fs::exists(fs::symlink_status(Link(2))));
  EXPECT_EQ(SystemComPortMap()(2).device, "/dev/ttyS1");
  EXPECT_EQ(ComPortBinding(3), (dev / "ttyUSB1").string());
  EXPECT_TRUE(fs::exists(dev / "ttyUSB0")) << "the device itself is never touched";
  EXPECT_NO_THROW(UnbindComPort(2)) << "nothing bound, nothing to do";
}

// A file or folder that the user put there is theirs: neither binding nor unbinding replaces it.
TEST_F(Bindings, WhatIsNotALinkIsLeftAloneAndTheChoiceRefusedSayingWhy) {
  // No binding has succeeded here, so the folder has to be made by hand before the obstacles go
  // in.
  fs::create_directories(Link(2).parent_path());
  std::ofstream(Link(2)) << "my notes";
  fs::create_directory(Link(3));
  for (const int n : {2, 3}) {
    const auto port = static_cast<std::int16_t>(n);
    try {
      BindComPort(port, (dev / "ttyUSB0").string());
      ADD_FAILURE() << "COM " << n << " was bound over a file";
    } catch (const ComPortBindingError& refusal) {
      EXPECT_NE(std::string(refusal.what()).find("is not a link"), std::string::npos)
          << refusal.what();
    }
    // Unbinding must refuse as well, or it would delete the user's file.
    EXPECT_THROW(UnbindComPort(port), ComPortBindingError);
  }
  EXPECT_EQ(Contents(Link(2)), "my notes");
  EXPECT_TRUE(fs::is_directory(Link(3)));
  EXPECT_EQ(LinkFolderEntries(), (std::vector<std::string>{"com2", "com3"}));
}

// A panel opening COM 2 while another rebinds it finds the old device or the new one, never none.
TEST_F(Bindings, ARebindingNeverLeavesTheLinkMissingForAReader) {
  BindComPort(2, (dev / "ttyUSB0").string());
  std::atomic<bool> done = false;
  std::atomic<int> missing = 0;
  std::thread reader([&] {
    while (!done) {
      std::error_code failure;
      // Looks at the link without following it, and the error_code overload keeps a failure from
      // throwing on this thread, which would end the program.
      if (!fs::is_symlink(Link(2), failure)) ++missing;
    }
  });
  // Starts with ttyUSB1 and alternates, so every turn changes the target. Removing the old link
  // before creating the new one would leave a gap for the reader to hit.
  for (int i = 0; i < 2000; ++i) BindComPort(2, (dev / (i % 2 ? "ttyUSB0" : "ttyUSB1")).string());
  done = true;
  reader.join();
  EXPECT_EQ(missing, 0);
  EXPECT_EQ(LinkFolderEntries(), std::vector<std::string>{"com2"});
}

TEST_F(Bindings, WithoutAConfigFolderTheChoiceIsRefused) {
  ScopedEnvironment no_xdg("XDG_CONFIG_HOME", std::nullopt);
  // HOME has to go too, since by the XDG convention $HOME/.config stands in when XDG_CONFIG_HOME
  // is unset.
  ScopedEnvironment no_home("HOME", std::nullopt);
  EXPECT_THROW(BindComPort(2, "/dev/ttyUSB0"), ComPortBindingError);
  // Looking up a binding does not throw in this state; it reports none.
  EXPECT_EQ(ComPortBinding(2), std::nullopt);
}

/*
 * Checks how a COM number becomes a device path: a symbolic link comN in a servo-panel config
 * folder decides, and without one COM N is /dev/ttyS(N-1). Each test gets a new temporary folder,
 * points XDG_CONFIG_HOME or HOME at it before asking the map, and links to a pseudo-terminal that
 * really exists. The environment must be set first, because it decides where the links are looked
 * for.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/qt_serial/com_port_map.h"
#include "tests/serial/pty_pair.h"
#include "tests/serial/scoped_environment.h"

namespace {

namespace fs = std::filesystem;

struct ComPortMapFixture : ::testing::Test {
  ComPortMapFixture() {
    // A writable array, because mkdtemp replaces the X's in place; root copies the result before
    // the array goes away.
    char pattern[] = "/tmp/servo-panel-map-XXXXXX";
    root = ::mkdtemp(pattern);
  }
  ~ComPortMapFixture() override { fs::remove_all(root); }
  fs::path Folder(const fs::path& base) {
    fs::create_directories(base / "servo-panel");
    return base / "servo-panel";
  }

  fs::path root;
  PtyPair pty;
};

}  // namespace

TEST_F(ComPortMapFixture, ALinkInTheConfigFolderPointsTheComPortAtItsDevice) {
  ScopedEnvironment config("XDG_CONFIG_HOME", root.string());
  fs::create_symlink(pty.SlavePath(), Folder(root) / "com2");
  const ComPortDevice com2 = SystemComPortMap()(2);
  EXPECT_EQ(com2.device, pty.SlavePath());
  EXPECT_NE(com2.note.find((root / "servo-panel" / "com2").string()), std::string::npos)
      << com2.note;
  EXPECT_EQ(SystemComPortMap()(3).device, "/dev/ttyS2") << "only COM 2 has a link";
}

TEST_F(ComPortMapFixture, WithoutALinkComNIsTheNthSerialPort) {
  ScopedEnvironment config("XDG_CONFIG_HOME", root.string());
  const ComPortDevice com2 = SystemComPortMap()(2);
  EXPECT_EQ(com2.device, "/dev/ttyS1");
  EXPECT_EQ(com2.note, "") << "the device says it all";
  EXPECT_EQ(SystemComPortMap()(1).device, "/dev/ttyS0");
  EXPECT_EQ(SystemComPortMap()(4).device, "/dev/ttyS3");
}

TEST_F(ComPortMapFixture, WithoutXdgConfigHomeTheLinksLiveInDotConfig) {
  // With only HOME to go by, the folder is .config below it, and the note shortens the home part
  // to ~.
  ScopedEnvironment config("XDG_CONFIG_HOME", std::nullopt);
  ScopedEnvironment home("HOME", root.string());
  fs::create_symlink(pty.SlavePath(), Folder(root / ".config") / "com4");
  const ComPortDevice com4 = SystemComPortMap()(4);
  EXPECT_EQ(com4.device, pty.SlavePath());
  EXPECT_NE(com4.note.find("~/.config/servo-panel/com4"), std::string::npos) << com4.note;
  EXPECT_EQ(SystemComPortMap()(2).device, "/dev/ttyS1");
}

TEST_F(ComPortMapFixture, ChainsAndRelativeLinksEndAtTheDeviceAndABrokenLinkNamesItsTarget) {
  ScopedEnvironment config("XDG_CONFIG_HOME", root.string());
  const fs::path folder = Folder(root);
  fs::create_symlink(pty.SlavePath(), root / "by-id");
  // Resolved from the folder that holds the link, so ../by-id is root/by-id, itself a link to the
  // pseudo-terminal: two hops.
  fs::create_symlink("../by-id", folder / "com1");
  fs::create_symlink("/dev/servo-panel-test-unplugged", folder / "com3");
  EXPECT_EQ(SystemComPortMap()(1).device, pty.SlavePath());
  EXPECT_EQ(SystemComPortMap()(3).device, "/dev/servo-panel-test-unplugged");
}

TEST_F(ComPortMapFixture, TheMapLooksAfreshAtEachOpening) {
  ScopedEnvironment config("XDG_CONFIG_HOME", root.string());
  // One map object is asked before and after the link appears, so an answer remembered from the
  // first call would fail.
  const ComPortMap map = SystemComPortMap();
  EXPECT_EQ(map(2).device, "/dev/ttyS1");
  fs::create_symlink(pty.SlavePath(), Folder(root) / "com2");
  EXPECT_EQ(map(2).device, pty.SlavePath());
}

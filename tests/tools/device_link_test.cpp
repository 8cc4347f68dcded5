/*
 * Checks that a DeviceLink keeps a symbolic link at a path for as long as the object lives,
 * without harming what others put there, and that PluggedInName picks a private folder. Each test
 * works in a fresh temporary folder. The link targets are only compared as text, so the devices
 * they name need not exist.
 */
#include "tools/cli/device_link.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>

#include "tests/serial/scoped_environment.h"

namespace fs = std::filesystem;

namespace {

class DeviceLinkTest : public testing::Test {
 protected:
  // The setup is here and not in a constructor because ASSERT_NE returns from the function, which
  // a constructor does not allow.
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "device-link-XXXXXX").string();
    // mkdtemp writes the real name over the X's, so it needs a writable buffer, and pattern holds
    // the folder's path afterwards.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path dir_;
};

}  // namespace

TEST_F(DeviceLinkTest, PointsAtTheDeviceWhileItLivesAndMakesMissingFolders) {
  const fs::path at = dir_ / "config" / "servo-panel" / "com2";
  {
    DeviceLink link(at, "/dev/pts/5");
    ASSERT_TRUE(fs::is_symlink(fs::symlink_status(at)));
    EXPECT_EQ(fs::read_symlink(at), "/dev/pts/5");
  }
  // symlink_status looks at the link itself. Following it would report a leftover link as absent
  // whenever /dev/pts/5 does not exist.
  EXPECT_FALSE(fs::exists(fs::symlink_status(at)));
  // Nothing but the folders is left behind, not even the link made on the side.
  EXPECT_TRUE(fs::is_empty(at.parent_path()));
}

TEST_F(DeviceLinkTest, ReplacesAnOlderLink) {
  const fs::path at = dir_ / "com2";
  fs::create_symlink("/dev/ttyUSB0", at);
  DeviceLink link(at, "/dev/pts/5");
  EXPECT_EQ(fs::read_symlink(at), "/dev/pts/5");
}

TEST_F(DeviceLinkTest, LeavesAFileOrAFolderAlone) {
  const fs::path file = dir_ / "com2";
  std::ofstream(file) << "keep me";
  EXPECT_THROW(DeviceLink(file, "/dev/pts/5"), std::runtime_error);
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file)));

  const fs::path folder = dir_ / "com3";
  fs::create_directory(folder);
  EXPECT_THROW(DeviceLink(folder, "/dev/pts/5"), std::runtime_error);
  EXPECT_TRUE(fs::is_directory(fs::symlink_status(folder)));
}

TEST_F(DeviceLinkTest, KeepsALinkThatWasRepointedMeanwhile) {
  const fs::path at = dir_ / "com2";
  // The optional lets the test end the link's life at a chosen moment, after the path has been
  // pointed elsewhere.
  std::optional<DeviceLink> link(std::in_place, at, "/dev/pts/5");
  fs::remove(at);
  fs::create_symlink("/dev/ttyUSB0", at);
  // The destructor may remove only a link that still points at its own device; this one now names
  // /dev/ttyUSB0.
  link.reset();
  EXPECT_EQ(fs::read_symlink(at), "/dev/ttyUSB0");
}

// The plugged-in name lives in the user's runtime folder, or in a private folder of the user's
// under the temporary folder, never in one that another user could have made or could write.
TEST_F(DeviceLinkTest, ThePluggedInNameIsInAFolderOfThisUsersOwn) {
  const std::string board = "board-" + std::to_string(getpid());
  {
    ScopedEnvironment runtime("XDG_RUNTIME_DIR", dir_.string());
    EXPECT_EQ(PluggedInName(), dir_ / "servo-board-sim" / board);
  }
  // With no runtime folder set, the name falls back to the temporary folder. Users may share that
  // one, so the user id is part of the folder's name.
  ScopedEnvironment no_runtime("XDG_RUNTIME_DIR", std::nullopt);
  ScopedEnvironment temporary("TMPDIR", dir_.string());
  const fs::path own = dir_ / ("servo-board-sim-" + std::to_string(getuid()));
  EXPECT_EQ(PluggedInName(), own / board);
  // The call above has made the folder, with access for its owner alone.
  EXPECT_EQ(fs::status(own).permissions(), fs::perms::owner_all);

  fs::permissions(own, fs::perms::all);
  EXPECT_THROW(PluggedInName(), std::runtime_error) << "a folder others may write";
  // Removing works only on an empty folder, so PluggedInName must have made the folder without
  // putting anything in it.
  fs::remove(own);
  fs::create_directory(dir_ / "elsewhere");
  // The target belongs to the same user, so being a link is the reason left for refusing it.
  fs::create_directory_symlink(dir_ / "elsewhere", own);
  EXPECT_THROW(PluggedInName(), std::runtime_error) << "a link to a folder";
}

/*
 * Keeps a symbolic link on disk for as long as an object lives, and picks a name of this process's
 * own for one. PluggedInName makes the folder and returns a path in it without creating the link
 * itself. The constructor swaps a link into place and throws when it cannot, while the destructor
 * drops filesystem errors.
 */
#include "tools/cli/device_link.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include <stdexcept>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

fs::path PluggedInName() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  fs::path folder;
  if (runtime != nullptr && fs::path(runtime).is_absolute() && fs::is_directory(runtime)) {
    folder = fs::path(runtime) / "servo-board-sim";
    fs::create_directories(folder);
  } else {
    // Shared with every user: a folder that someone else made, or a link, is not used.
    folder = fs::temp_directory_path() / ("servo-board-sim-" + std::to_string(getuid()));
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
      throw fs::filesystem_error("cannot make", folder,
                                 std::error_code(errno, std::generic_category()));
    struct stat status {};
    // lstat judges a link itself instead of following it, so a link fails S_ISDIR. A mode of 0750
    // fails too, since 0750 & 0077 leaves 0050.
    if (lstat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) ||
        status.st_uid != getuid() || (status.st_mode & 0077) != 0)
      throw std::runtime_error(folder.string() + " is not a private folder of this user's");
  }
  return folder / ("board-" + std::to_string(getpid()));
}

DeviceLink::DeviceLink(fs::path at, fs::path device)
    : at_(std::move(at)), device_(std::move(device)) {
  // symlink_status does not follow the link, so one whose target is gone still counts as a link
  // and is replaced.
  const fs::file_status status = fs::symlink_status(at_);
  if (fs::exists(status) && !fs::is_symlink(status)) {
    throw std::runtime_error(at_.string() + " exists and is not a symbolic link; leaving it alone");
  }
  if (at_.has_parent_path()) fs::create_directories(at_.parent_path());
  // Made beside it and renamed over it, so the link is never missing for a moment.
  const fs::path fresh =
      at_.parent_path() / ("." + at_.filename().string() + ".new-" + std::to_string(getpid()));
  // create_symlink fails on a name that exists, such as one left by an earlier process with the
  // same pid.
  fs::remove(fresh);
  fs::create_symlink(device_, fresh);
  std::error_code renamed;
  fs::rename(fresh, at_, renamed);
  if (renamed) {
    std::error_code ignored;
    fs::remove(fresh, ignored);
    throw fs::filesystem_error("cannot link", fresh, at_, renamed);
  }
}

DeviceLink::~DeviceLink() {
  std::error_code error;
  if (fs::read_symlink(at_, error) == device_ && !error) fs::remove(at_, error);
}

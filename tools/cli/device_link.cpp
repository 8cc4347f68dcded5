#include "tools/cli/device_link.h"

#include <unistd.h>

#include <stdexcept>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

DeviceLink::DeviceLink(fs::path at, fs::path device)
    : at_(std::move(at)), device_(std::move(device)) {
  const fs::file_status status = fs::symlink_status(at_);
  if (fs::exists(status) && !fs::is_symlink(status)) {
    throw std::runtime_error(at_.string() + " exists and is not a symbolic link; leaving it alone");
  }
  if (at_.has_parent_path()) fs::create_directories(at_.parent_path());
  // Made beside it and renamed over it, so the link is never missing for a moment.
  const fs::path fresh =
      at_.parent_path() / ("." + at_.filename().string() + ".new-" + std::to_string(getpid()));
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

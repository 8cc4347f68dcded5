#pragma once

#include <filesystem>

// A symbolic link that points at the simulated device for as long as this object lives. It
// replaces an older link (never a file or a folder) and is removed at the end if it still points
// at the device, so a link that someone has since re-pointed is left alone.
// The name under which the simulated board is found while it is plugged in, as udev's
// /dev/serial/by-id names a USB adapter: $XDG_RUNTIME_DIR/servo-board-sim/board-<pid>, or, without
// a runtime folder, one of this user's own under the temporary folder. Makes the folder; throws
// std::filesystem::filesystem_error, or std::runtime_error when a folder there is not this user's.
std::filesystem::path PluggedInName();

class DeviceLink {
 public:
  // Throws std::filesystem::filesystem_error, or std::runtime_error when `at` is not a link.
  DeviceLink(std::filesystem::path at, std::filesystem::path device);
  ~DeviceLink();
  DeviceLink(const DeviceLink&) = delete;
  DeviceLink& operator=(const DeviceLink&) = delete;

 private:
  std::filesystem::path at_;
  std::filesystem::path device_;
};

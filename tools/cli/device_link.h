#pragma once

#include <filesystem>

// A symbolic link that points at the simulated device for as long as this object lives. It
// replaces an older link (never a file or a folder) and is removed at the end if it still points
// at the device, so a link that someone has since re-pointed is left alone.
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

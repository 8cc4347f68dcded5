#pragma once

#include <filesystem>
#include <string>

// Where udev keeps a name for each USB serial adapter that stays the same when the adapter is
// plugged into another socket and renumbered.
inline std::filesystem::path StableDeviceFolder() {
  return "/dev/serial/by-id";
}

// The link in `folder` that ends at `device`, the first by name when there are several; the
// device itself when none does.
std::string StableDeviceName(const std::string& device, const std::filesystem::path& folder);

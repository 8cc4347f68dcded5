/*
 * Resolves the device and each link in the folder to their final paths and keeps the smallest
 * matching link path; a device that cannot be resolved, or a folder that cannot be opened, gives
 * the device back unchanged.
 */
#include "platform/qt_serial/stable_device_name.h"

#include <system_error>

namespace fs = std::filesystem;

std::string StableDeviceName(const std::string& device, const fs::path& folder) {
  std::error_code failure;
  const fs::path end = fs::canonical(device, failure);
  if (failure) return device;
  fs::path found;
  for (fs::directory_iterator entry(folder, failure), last; !failure && entry != last;
       entry.increment(failure)) {
    std::error_code unreadable;
    if (!entry->is_symlink(unreadable)) continue;
    if (fs::canonical(entry->path(), unreadable) != end || unreadable) continue;
    // Directory order is unspecified, so taking the smallest path keeps the answer the same
    // between runs.
    if (found.empty() || entry->path() < found) found = entry->path();
  }
  return found.empty() ? device : found.string();
}

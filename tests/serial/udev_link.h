#pragma once

#include <filesystem>

// Points `link` at `target` in one step, as udev does, making the folders on the way.
inline void PointAt(const std::filesystem::path& link, const std::filesystem::path& target) {
  std::filesystem::create_directories(link.parent_path());
  const std::filesystem::path fresh = link.string() + ".new";
  std::filesystem::create_symlink(target, fresh);
  std::filesystem::rename(fresh, link);
}

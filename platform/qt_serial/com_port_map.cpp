#include "platform/qt_serial/com_port_map.h"

#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace {

std::string PortName(std::int16_t port) {
  return "COM " + std::to_string(port);
}

#ifdef _WIN32

ComPortDevice MapComPort(std::int16_t port) {
  return {"COM" + std::to_string(port), {}};
}

#else

namespace fs = std::filesystem;

std::string_view Environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string_view(value) : std::string_view();
}

// Where the links live; empty when neither XDG_CONFIG_HOME nor HOME says.
fs::path LinkFolder() {
  const fs::path config(Environment("XDG_CONFIG_HOME"));
  if (config.is_absolute()) return config / "servo-panel";
  const fs::path home(Environment("HOME"));
  if (home.is_absolute()) return home / ".config" / "servo-panel";
  return {};
}

// The path as the user would type it, with ~ for the home folder.
std::string Shown(const fs::path& path) {
  std::string_view home_text = Environment("HOME");
  while (home_text.size() > 1 && home_text.back() == '/') home_text.remove_suffix(1);
  const fs::path home(home_text);
  if (home.is_absolute() && home != "/") {
    const fs::path inside = path.lexically_relative(home);
    if (!inside.empty() && *inside.begin() != "..") return (fs::path("~") / inside).string();
  }
  return path.string();
}

// The device the link ends at; a link whose target is missing still names that target.
std::string LinkTarget(const fs::path& link) {
  std::error_code failure;
  const fs::path device = fs::canonical(link, failure);
  if (!failure) return device.string();
  const fs::path target = fs::read_symlink(link, failure);
  return (link.parent_path() / target).lexically_normal().string();
}

ComPortDevice MapComPort(std::int16_t port) {
  const fs::path folder = LinkFolder();
  const fs::path link = folder.empty()
                            ? fs::path("~/.config/servo-panel/com" + std::to_string(port))
                            : folder / ("com" + std::to_string(port));
  std::error_code failure;
  if (!folder.empty() && fs::is_symlink(link, failure))
    return {LinkTarget(link), PortName(port) + " points there through " + Shown(link) + "."};
  return {"/dev/ttyS" + std::to_string(port - 1), "To use a USB adapter, point " + PortName(port) +
                                                      " at it: ln -s /dev/ttyUSB0 " + Shown(link)};
}

#endif

}  // namespace

ComPortMap SystemComPortMap() {
  return MapComPort;
}

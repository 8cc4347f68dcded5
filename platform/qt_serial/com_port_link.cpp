/*
 * Works out where the link for a COM number lies, how to show that path to the user, and which
 * device a link leads to. The folder comes from the environment at each call, and nothing here
 * creates or changes a file.
 */
#include "platform/qt_serial/com_port_link.h"

#include <cstdlib>
#include <string_view>
#include <system_error>

namespace fs = std::filesystem;

namespace {

std::string_view Environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string_view(value) : std::string_view();
}

fs::path LinkFolder() {
  const fs::path config(Environment("XDG_CONFIG_HOME"));
  // A relative or unset XDG_CONFIG_HOME is passed over in favour of HOME.
  if (config.is_absolute()) return config / "servo-panel";
  const fs::path home(Environment("HOME"));
  if (home.is_absolute()) return home / ".config" / "servo-panel";
  return {};
}

std::string LinkName(std::int16_t port) {
  return "com" + std::to_string(port);
}

std::string Shown(const fs::path& path) {
  std::string_view home_text = Environment("HOME");
  while (home_text.size() > 1 && home_text.back() == '/') home_text.remove_suffix(1);
  const fs::path home(home_text);
  if (home.is_absolute() && home != "/") {
    const fs::path inside = path.lexically_relative(home);
    // With home /home/me, /home/me/.config/servo-panel/com3 is shown as
    // ~/.config/servo-panel/com3. A path outside home starts with ".." here and is shown in full.
    if (!inside.empty() && *inside.begin() != "..") return (fs::path("~") / inside).string();
  }
  return path.string();
}

}  // namespace

fs::path ComPortLink(std::int16_t port) {
  const fs::path folder = LinkFolder();
  return folder.empty() ? fs::path() : folder / LinkName(port);
}

std::string ShownComPortLink(std::int16_t port) {
  const fs::path link = ComPortLink(port);
  return link.empty() ? "~/.config/servo-panel/" + LinkName(port) : Shown(link);
}

std::string LinkTarget(const fs::path& link) {
  std::error_code failure;
  const fs::path device = fs::canonical(link, failure);
  if (!failure) return device.string();
  // canonical fails when the target is missing, so the link's own text is used. A relative target
  // is joined to the link's folder; an absolute one replaces that folder in the join.
  const fs::path target = fs::read_symlink(link, failure);
  return (link.parent_path() / target).lexically_normal().string();
}

/*
 * Builds the line that tells the user which shell commands point the panel's COM 2 at a device.
 * PanelCom2Link picks the path and shortens it to ~/ where it lies under the home folder;
 * PanelLinkHint puts that path, its folder and the device through Quoted, so the commands can be
 * pasted as they are.
 */
#include "tools/cli/panel_link_hint.h"

#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// An unset variable becomes an empty view, which PanelCom2Link treats like a relative path: not
// usable.
std::string_view Environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string_view(value) : std::string_view();
}

bool ShellSafe(std::string_view text) {
  for (const char c : text) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       std::string_view("/._-+:,@%").find(c) != std::string_view::npos;
    if (!plain) return false;
  }
  return true;
}

// Quoted for the shell where it needs to be; a leading ~/ stays outside the quotes to expand.
std::string Quoted(std::string_view text) {
  std::string_view head;
  if (text.starts_with("~/")) {
    head = text.substr(0, 2);
    text.remove_prefix(2);
  }
  if (ShellSafe(text)) return std::string(head) + std::string(text);
  std::string quoted = std::string(head) + "'";
  // A single quote cannot stand inside single quotes, so each one closes them, adds an escaped
  // quote and opens them again: a'b becomes 'a'\''b'.
  for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

}  // namespace

std::string PanelCom2Link(std::string_view xdg_config_home, std::string_view home) {
  const fs::path config(xdg_config_home);
  fs::path link = config.is_absolute() ? config / "servo-panel" / "com2" : fs::path();
  const fs::path home_path(home);
  if (link.empty() && home_path.is_absolute())
    link = home_path / ".config" / "servo-panel" / "com2";
  if (link.empty()) return "~/.config/servo-panel/com2";
  if (home_path.is_absolute() && home_path != "/") {
    // With home /home/u, /home/u/.config/servo-panel/com2 becomes ~/.config/servo-panel/com2. A
    // configuration folder of /etc/xdg gives a relative path that starts with "..", so the link
    // stays absolute.
    const fs::path inside = link.lexically_relative(home_path.lexically_normal());
    if (!inside.empty() && *inside.begin() != "..") return (fs::path("~") / inside).string();
  }
  return link.string();
}

std::string PanelLinkHint(const std::string& device, std::string_view xdg_config_home,
                          std::string_view home) {
  const std::string link = PanelCom2Link(xdg_config_home, home);
  const std::string folder = fs::path(link).parent_path().string();
  return "point COM 2 at it: mkdir -p " + Quoted(folder) + " && ln -sf " + Quoted(device) + " " +
         Quoted(link) + "  (or start servo-board-sim with --link " + Quoted(link) + ")";
}

std::string PanelLinkHint(const std::string& device) {
  return PanelLinkHint(device, Environment("XDG_CONFIG_HOME"), Environment("HOME"));
}

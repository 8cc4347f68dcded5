#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

// Where this user's binding of COM n to a device lives on Linux and the like: the symbolic link
// $XDG_CONFIG_HOME/servo-panel/com<n> (~/.config/servo-panel/com<n> without XDG_CONFIG_HOME).

// Empty when neither XDG_CONFIG_HOME nor HOME gives an absolute folder.
std::filesystem::path ComPortLink(std::int16_t port);
// The link as the user would type it, with ~ for the home folder; a placeholder when there is
// no folder for it.
std::string ShownComPortLink(std::int16_t port);
// The device an existing link ends at; a link whose target is missing still names that target.
std::string LinkTarget(const std::filesystem::path& link);

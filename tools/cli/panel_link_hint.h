#pragma once

#include <string>
#include <string_view>

// The link through which servo-panel's COM 2 reaches a device: $XDG_CONFIG_HOME/servo-panel/com2,
// or ~/.config/servo-panel/com2, as the user would type it.
std::string PanelCom2Link(std::string_view xdg_config_home, std::string_view home);

// A line telling how to point the panel's COM 2 at `device`, with commands that also work in a
// fresh home where the folder does not exist yet. Reads XDG_CONFIG_HOME and HOME.
std::string PanelLinkHint(const std::string& device);
std::string PanelLinkHint(const std::string& device, std::string_view xdg_config_home,
                          std::string_view home);

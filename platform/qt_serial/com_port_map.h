#pragma once

#include <cstdint>
#include <functional>
#include <string>

// The device behind COM n, and how it was found (a sentence for the user's messages).
struct ComPortDevice {
  std::string device;
  std::string note;
};
using ComPortMap = std::function<ComPortDevice(std::int16_t port)>;

// Windows: "COMn". Elsewhere: the target of the symbolic link
// $XDG_CONFIG_HOME/servo-panel/com<n> (~/.config/servo-panel/com<n> by default) if there is
// one, else /dev/ttyS<n-1>. Looks afresh at each opening and never writes anything.
ComPortMap SystemComPortMap();

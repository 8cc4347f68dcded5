#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The device behind COM n, and how it was found (a sentence for the user's messages).
struct ComPortDevice {
  std::string device;
  std::string note;
  // Where the device is looked up: a device that has gone comes back by a change along the way
  // from these paths (see device_watch.h). Empty: the device itself.
  std::vector<std::string> watch = {};
  // This user's binding names the device: when it is missing, it is unplugged, not mistaken.
  bool bound = false;
};
using ComPortMap = std::function<ComPortDevice(std::int16_t port)>;

// What COM n is without a binding: "COMn" on Windows, /dev/ttyS<n-1> elsewhere.
std::string DefaultComPortDevice(std::int16_t port);

// The device this user bound COM n to (see com_port_bindings.h), else its default. Elsewhere
// than Windows the binding is the symbolic link $XDG_CONFIG_HOME/servo-panel/com<n>, followed
// to its end. Looks afresh at each opening and never writes anything.
ComPortMap SystemComPortMap();

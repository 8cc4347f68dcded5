#include "app/port_box_menu.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <system_error>
#include <utility>

#include "panel/serial_port.h"
#include "panel/user_notice.h"
#include "platform/qt_serial/com_port_bindings.h"
#include "platform/qt_serial/com_port_link.h"
#include "platform/qt_serial/com_port_map.h"
#include "platform/qt_serial/qt_serial_port.h"
#include "platform/qt_serial/stable_device_name.h"

namespace {

namespace fs = std::filesystem;

std::string PortName(std::int16_t port) {
  return "COM " + std::to_string(port);
}

#ifdef _WIN32

std::string DefaultEntryText(std::int16_t port) {
  return PortName(port);
}

// QSerialPort opens a COM port by its name.
std::string BindingFor(const SerialDeviceInfo& device, const fs::path&) {
  return device.name;
}

bool BoundTo(std::int16_t port, const SerialDeviceInfo& device) {
  return ComPortBinding(port) == device.name;
}

bool BoundDeviceMissing(std::int16_t) {
  return false;
}

std::optional<std::string> IgnoredBinding(std::int16_t) {
  return std::nullopt;
}

#else

std::string DefaultEntryText(std::int16_t port) {
  return PortName(port) + " \u2192 " + DefaultComPortDevice(port);
}

// The stable name, so that a renumbered adapter is still found.
std::string BindingFor(const SerialDeviceInfo& device, const fs::path& stable_names) {
  return StableDeviceName(device.path, stable_names);
}

bool BoundTo(std::int16_t port, const SerialDeviceInfo& device) {
  if (!ComPortBinding(port)) return false;
  std::error_code failure;
  const fs::path bound = fs::canonical(ComPortLink(port), failure);
  return !failure && bound == fs::canonical(device.path, failure) && !failure;
}

bool BoundDeviceMissing(std::int16_t port) {
  std::error_code failure;
  return !fs::exists(ComPortLink(port), failure);
}

// A file where the binding's link belongs that is not a link: the default is in force, and the
// menu says why rather than seeming to ignore the user's file.
std::optional<std::string> IgnoredBinding(std::int16_t port) {
  std::error_code failure;
  const fs::file_status status = fs::symlink_status(ComPortLink(port), failure);
  if (failure || !fs::exists(status) || fs::is_symlink(status)) return std::nullopt;
  return ShownComPortLink(port) + " is not a link: ignored, the default is in force";
}

#endif

// A change of binding, then the open port follows it. A notice about COM n was about the device
// it had, so it goes with that device, whether or not the port opens now; one that a choice
// cannot be saved is about COM n too, and goes with the next choice that can.
template <typename Change>
std::function<void()> Rebinding(QtSerialPort& MSComm1, UserNotice& notice, Change change) {
  return [&MSComm1, &notice, change = std::move(change)] {
    const std::int16_t port = MSComm1.CommPort();
    try {
      const std::optional<std::string> before = ComPortBinding(port);
      change(port);
      if (ComPortBinding(port) != before) notice.WithdrawPortNotice(port);
      MSComm1.FollowMap();
    } catch (const SerialPortError& failure) {
      notice.ShowPortNotice(failure.Port(), failure.what());
    } catch (const std::exception& failure) {
      notice.ShowPortNotice(port, failure.what());
    }
  };
}

}  // namespace

MenuEntries PortBoxMenu(PortBoxDevices devices, QtSerialPort& MSComm1, UserNotice& notice) {
  return [devices = std::move(devices), &MSComm1, &notice] {
    const std::int16_t port = MSComm1.CommPort();
    std::vector<MenuEntry> entries;
    for (const SerialDeviceInfo& device : devices.present->Present()) {
      entries.push_back({DeviceLine(device), true, BoundTo(port, device),
                         Rebinding(MSComm1, notice,
                                   [device, stable_names = devices.stable_names](std::int16_t n) {
                                     BindComPort(n, BindingFor(device, stable_names));
                                   })});
    }
    if (entries.empty()) entries.push_back({"No serial device found", false, false, {}});
    // A binding to a device that is not listed (a pseudo-terminal, or one unplugged) is still
    // the choice in force.
    const std::optional<std::string> bound = ComPortBinding(port);
    const bool listed = std::any_of(entries.begin(), entries.end(),
                                    [](const MenuEntry& entry) { return entry.checked; });
    if (bound && !listed) {
      entries.push_back(
          {*bound + (BoundDeviceMissing(port) ? " (your binding, missing)" : " (your binding)"),
           true, true, [] {}});
    }
    if (const std::optional<std::string> ignored = IgnoredBinding(port))
      entries.push_back({*ignored, false, false, {}});
    entries.push_back({DefaultEntryText(port), true, !bound.has_value(),
                       Rebinding(MSComm1, notice, [](std::int16_t n) { UnbindComPort(n); })});
    return entries;
  };
}

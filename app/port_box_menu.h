#pragma once

#include <filesystem>
#include <memory>

#include "platform/qt_serial/serial_device_enumerator.h"
#include "platform/qt_window/text_box_menu.h"

class QtSerialPort;
class UserNotice;

// Where the port box's menu finds the devices to offer.
struct PortBoxDevices {
  std::shared_ptr<const SerialDeviceEnumerator> present;
  // Stable names of USB adapters; a device with one is bound under it (see stable_device_name.h).
  std::filesystem::path stable_names;
};

// The port box's own entries: the serial devices present, then COM n's default device, n being
// the port the box shows. Choosing one binds COM n to it for this user, and an open port moves
// there at once; a closed one stays closed. A failure is shown as a notice.
MenuEntries PortBoxMenu(PortBoxDevices devices, QtSerialPort& MSComm1, UserNotice& notice);

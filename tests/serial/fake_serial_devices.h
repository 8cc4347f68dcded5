#pragma once

#include <vector>

#include "platform/qt_serial/serial_device_enumerator.h"

// Lists whatever the test says is plugged in.
struct FakeSerialDevices final : SerialDeviceEnumerator {
  std::vector<SerialDeviceInfo> Present() const override { return devices; }
  std::vector<SerialDeviceInfo> devices;
};

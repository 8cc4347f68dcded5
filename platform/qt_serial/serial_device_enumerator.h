#pragma once

#include <string>
#include <vector>

// A serial device present on this computer, as the system describes it; any field but the
// name and path may be empty.
struct SerialDeviceInfo {
  std::string name;           // ttyUSB0
  std::string path;           // /dev/ttyUSB0
  std::string description;    // FT232R USB UART
  std::string manufacturer;   // FTDI
  std::string serial_number;  // A50285BI
};

// One short line for the user: "ttyUSB0: FT232R USB UART (FTDI, A50285BI)".
std::string DeviceLine(const SerialDeviceInfo& device);

// The serial devices present now, looked for afresh at each call.
class SerialDeviceEnumerator {
 public:
  virtual ~SerialDeviceEnumerator() = default;
  virtual std::vector<SerialDeviceInfo> Present() const = 0;
};

// The devices that QSerialPortInfo lists.
class SystemSerialDevices final : public SerialDeviceEnumerator {
 public:
  std::vector<SerialDeviceInfo> Present() const override;
};

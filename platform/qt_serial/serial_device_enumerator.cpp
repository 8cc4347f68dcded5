/*
 * Copies what QSerialPortInfo reports into plain records sorted by name, and joins a record's
 * fields into one line.
 */
#include "platform/qt_serial/serial_device_enumerator.h"

#include <QSerialPortInfo>
#include <algorithm>

std::string DeviceLine(const SerialDeviceInfo& device) {
  std::string line = device.name;
  if (!device.description.empty()) line += ": " + device.description;
  // Maker and serial number share one pair of brackets, with a comma only when both are there. A
  // device with only a name and the maker FTDI gives "ttyUSB0: (FTDI)".
  std::string maker = device.manufacturer;
  if (!device.serial_number.empty()) maker += (maker.empty() ? "" : ", ") + device.serial_number;
  if (!maker.empty()) line += (device.description.empty() ? ": (" : " (") + maker + ")";
  return line;
}

std::vector<SerialDeviceInfo> SystemSerialDevices::Present() const {
  std::vector<SerialDeviceInfo> devices;
  for (const QSerialPortInfo& port : QSerialPortInfo::availablePorts()) {
    devices.push_back({port.portName().toStdString(), port.systemLocation().toStdString(),
                       port.description().toStdString(), port.manufacturer().toStdString(),
                       port.serialNumber().toStdString()});
  }
  // The order is by character, so ttyUSB10 comes before ttyUSB2.
  std::sort(devices.begin(), devices.end(),
            [](const SerialDeviceInfo& a, const SerialDeviceInfo& b) { return a.name < b.name; });
  return devices;
}

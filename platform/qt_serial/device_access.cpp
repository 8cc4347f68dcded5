#include "platform/qt_serial/device_access.h"

#include <QtGlobal>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

bool DeviceMissing(const std::string& device) {
  struct stat status {};
  return ::stat(device.c_str(), &status) != 0 && errno == ENOENT;
}

bool DeviceDeniesAccess(const std::string& device) {
  return ::access(device.c_str(), R_OK | W_OK) != 0 && (errno == EACCES || errno == EPERM);
}

// QSerialPort names its lock after the device's path below /dev, with / turned into _.
std::string DeviceLockName(const std::string& device) {
  constexpr std::string_view kDevices = "/dev/";
  std::string name = device.starts_with(kDevices) ? device.substr(kDevices.size()) : device;
  for (char& c : name)
    if (c == '/') c = '_';
  return "LCK.." + name;
}

#else

// A COM port that is not there is told apart by QSerialPort itself.
bool DeviceMissing(const std::string&) {
  return false;
}

// Windows refuses a port that another program holds with "access denied" and has no other
// way to be kept out of a COM port.
bool DeviceDeniesAccess(const std::string&) {
  return false;
}
std::string DeviceLockName(const std::string&) {
  return {};
}

#endif

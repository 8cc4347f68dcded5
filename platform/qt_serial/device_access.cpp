#include "platform/qt_serial/device_access.h"

#include <QtGlobal>

#ifdef Q_OS_UNIX
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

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

namespace {

// The entry's name, or its number where the system knows no name for it.
std::string GroupName(gid_t gid) {
  std::vector<char> room(4096);
  group entry{};
  group* found = nullptr;
  if (::getgrgid_r(gid, &entry, room.data(), room.size(), &found) == 0 && found != nullptr)
    return found->gr_name;
  return std::to_string(gid);
}

std::string UserName(uid_t uid) {
  std::vector<char> room(4096);
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(uid, &entry, room.data(), room.size(), &found) == 0 && found != nullptr)
    return found->pw_name;
  return std::to_string(uid);
}

}  // namespace

std::optional<DeviceOwnership> OwnershipOf(const std::string& device) {
  struct stat status {};
  if (::stat(device.c_str(), &status) != 0) return std::nullopt;
  constexpr mode_t kGroupReadWrite = S_IRGRP | S_IWGRP;
  return DeviceOwnership{UserName(status.st_uid), GroupName(status.st_gid), status.st_gid == 0,
                         (status.st_mode & kGroupReadWrite) == kGroupReadWrite,
                         static_cast<unsigned>(status.st_mode & 07777)};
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
std::optional<DeviceOwnership> OwnershipOf(const std::string&) {
  return std::nullopt;
}

#endif

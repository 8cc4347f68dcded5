#pragma once

#include <optional>
#include <string>

// Why an opening was refused when QSerialPort says only "permission error": either the
// device's modes keep this user out, or another opener holds the port's lock.

// There is no such device (a lock refusal for it can only be another opener's passing try).
bool DeviceMissing(const std::string& device);
// The device exists and this user may not read and write it.
bool DeviceDeniesAccess(const std::string& device);
// The name of the lock file that a program holding the device keeps ("LCK..ttyUSB0"); empty
// where ports have no lock files.
std::string DeviceLockName(const std::string& device);

// Who a device belongs to, as its mode bits grant it.
struct DeviceOwnership {
  std::string owner;
  std::string group;
  bool group_is_root = false;
  // The group may both read and write it: joining the group gives access.
  bool group_may_use = false;
  unsigned mode = 0;  // the permission bits, e.g. 0660
};
// None where the device cannot be looked at, or ports have no such owners.
std::optional<DeviceOwnership> OwnershipOf(const std::string& device);

#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The lock files by which serial tools keep out of each other's ports: LCK..<name> in the
// system's lock folder (/run/lock, which /var/lock points to), <name> being the device's path
// below /dev with / turned into _. Two forms are read: the one serial tools write (the pid as ten
// ASCII digits, right-aligned, and a newline) and Qt's (the pid, the program's name and the host
// on lines of their own). The panel's own lock is written in the first form, which other tools
// read; QSerialPort writes Qt's, and the panel rewrites it once the port is open.

// The pid that a lock file's contents name, in either form; none where they name none.
std::optional<long> LockFilePid(std::string_view contents);

// A live process that holds a lock file.
struct LockHolder {
  long pid = 0;
  std::string program;    // its name where the system tells it, else empty
  std::string lock_file;  // the lock file's path
};

// "picocom (pid 4242, lock file /run/lock/LCK..ttyUSB0)"
std::string DescribeHolder(const LockHolder& holder);

// The lock folders that QSerialPort and serial tools may use, most common first.
std::vector<std::string> LockFolders();

// The lock file names for a device: its own, and that of the device it links to, where other
// tools name it so (/dev/serial/by-id/... and ttyUSB0).
std::vector<std::string> LockNames(const std::string& device);

// Who holds `device`'s lock files, if a live process does (this one included: another opener in
// it). A lock file of a process that is gone is removed, as serial tools do; one that names no
// process is kept, and reported as held with pid 0.
std::optional<LockHolder> LockHolderOf(const std::string& device,
                                       const std::vector<std::string>& folders = LockFolders());

// This process's lock on an open port: every lock file of the device that names this process is
// rewritten in the serial tools' form, and where tools know the device by another name (the
// device a link points to), that lock file is made too. Release() removes what Take() made;
// QSerialPort removes its own when the port closes.
class PortLock {
 public:
  PortLock() = default;
  ~PortLock() { Release(); }
  PortLock(const PortLock&) = delete;
  PortLock& operator=(const PortLock&) = delete;

  void Take(const std::string& device, const std::vector<std::string>& folders = LockFolders());
  void Release();

 private:
  std::vector<std::string> made_;
};

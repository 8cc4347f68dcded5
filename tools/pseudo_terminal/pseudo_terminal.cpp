#include "tools/pseudo_terminal/pseudo_terminal.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace {

[[noreturn]] void ThrowErrno(const char* what) {
  throw std::system_error(errno, std::generic_category(), what);
}

UniqueFd OpenMaster() {
  UniqueFd master(posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
  if (!master.Valid()) ThrowErrno("posix_openpt");
  if (grantpt(master.Get()) != 0) ThrowErrno("grantpt");
  if (unlockpt(master.Get()) != 0) ThrowErrno("unlockpt");
  return master;
}

std::string SlavePathOf(int master) {
  std::array<char, 128> path{};
  // ptsname_r: ptsname's static buffer is not safe with other threads about.
  if (ptsname_r(master, path.data(), path.size()) != 0) ThrowErrno("ptsname_r");
  return path.data();
}

// Where serial programs keep their lock files ("LCK..pts_3"), in the order QSerialPort looks.
constexpr std::array<std::string_view, 8> kLockFolders = {
    "/var/lock", "/etc/locks", "/var/spool/locks",  "/var/spool/uucp",
    "/tmp",      "/var/tmp",   "/var/lock/lockdev", "/run/lock"};

// A pseudo-terminal's number is free again as soon as its master closes, while a program that
// had its slave open may still hold the lock it took on that name until it notices the hang-up.
// A new pair of that number would then look held by that program.
bool LockedByAnother(const std::string& slave_path) {
  constexpr std::string_view kDevices = "/dev/";
  std::string name =
      slave_path.starts_with(kDevices) ? slave_path.substr(kDevices.size()) : slave_path;
  for (char& c : name)
    if (c == '/') c = '_';
  for (const std::string_view folder : kLockFolders) {
    const std::string path = std::string(folder) + "/LCK.." + name;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    char text[32] = {};
    const ssize_t n = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    // Both forms start with the holder's pid; a lock of a process that is gone holds nothing.
    const long pid = n > 0 ? std::strtol(text, nullptr, 10) : 0;
    if (pid <= 0 || ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) return true;
  }
  return false;
}

// A master whose slave nobody holds locked: one that another program still holds locked is
// kept open while the next is taken, so that the next has another number.
UniqueFd OpenUnlockedMaster() {
  constexpr int kMostSkipped = 16;
  std::vector<UniqueFd> skipped;
  UniqueFd master = OpenMaster();
  while (static_cast<int>(skipped.size()) < kMostSkipped &&
         LockedByAnother(SlavePathOf(master.Get()))) {
    skipped.push_back(std::move(master));
    master = OpenMaster();
  }
  return master;
}

// On Linux the termios of a master act on its slave: this is what makes the line raw.
void MakeRaw(int master) {
  termios settings{};
  if (tcgetattr(master, &settings) != 0) ThrowErrno("tcgetattr");
  cfmakeraw(&settings);
  if (tcsetattr(master, TCSANOW, &settings) != 0) ThrowErrno("tcsetattr");
}

void MakeNonBlocking(int fd) {
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) ThrowErrno("fcntl");
}

}  // namespace

PseudoTerminal::PseudoTerminal(Writes writes)
    : master_(OpenUnlockedMaster()), slave_path_(SlavePathOf(master_.Get())) {
  MakeRaw(master_.Get());
  if (writes == Writes::NonBlocking) MakeNonBlocking(master_.Get());
  own_slave_.Reset(open(slave_path_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK));
  if (!own_slave_.Valid()) ThrowErrno("open pseudo-terminal slave");
}

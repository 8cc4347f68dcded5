#include "tools/pseudo_terminal/pseudo_terminal.h"

#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>

#include <array>
#include <cerrno>
#include <system_error>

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
    : master_(OpenMaster()), slave_path_(SlavePathOf(master_.Get())) {
  MakeRaw(master_.Get());
  if (writes == Writes::NonBlocking) MakeNonBlocking(master_.Get());
  own_slave_.Reset(open(slave_path_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK));
  if (!own_slave_.Valid()) ThrowErrno("open pseudo-terminal slave");
}

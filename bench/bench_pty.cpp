#include "bench/bench_pty.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace {

[[noreturn]] void Fail(const std::string& what) {
  throw std::runtime_error("pseudo-terminal: " + what + ": " + std::strerror(errno));
}

}  // namespace

BenchPty::BenchPty() {
  master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (master_ < 0) Fail("posix_openpt");
  if (::grantpt(master_) != 0 || ::unlockpt(master_) != 0) Fail("grantpt/unlockpt");
  const char* name = ::ptsname(master_);
  if (!name) Fail("ptsname");
  slave_path_ = name;
  slave_ = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (slave_ < 0) Fail("open " + slave_path_);
  termios raw{};
  if (::tcgetattr(master_, &raw) != 0) Fail("tcgetattr");
  ::cfmakeraw(&raw);
  if (::tcsetattr(master_, TCSANOW, &raw) != 0) Fail("tcsetattr");
}

BenchPty::~BenchPty() {
  ::close(master_);
  ::close(slave_);
}

void BenchPty::WriteAll(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(master_, bytes.data(), bytes.size());
    if (written > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
    } else if (written < 0 && errno != EINTR && errno != EAGAIN) {
      Fail("write");
    }
  }
}

void BenchPty::DiscardIncoming() {
  char chunk[4096];
  pollfd line{master_, POLLIN, 0};
  while (::poll(&line, 1, 0) > 0 && (line.revents & POLLIN)) {
    if (::read(master_, chunk, sizeof chunk) <= 0) return;
  }
}

/*
 * Plays the board's end of the line through the pseudo-terminal's master descriptor, sending bytes
 * in full and draining what came back.
 */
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

BenchPty::BenchPty() : pty_(PseudoTerminal::Writes::Blocking) {}

void BenchPty::WriteAll(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(pty_.Master(), bytes.data(), bytes.size());
    if (written > 0) {
      // A write may take only part of the bytes; the next pass sends the rest.
      bytes.remove_prefix(static_cast<std::size_t>(written));
    } else if (written < 0 && errno != EINTR && errno != EAGAIN) {
      Fail("write");
    }
  }
}

void BenchPty::DiscardIncoming() {
  char chunk[4096];
  pollfd line{pty_.Master(), POLLIN, 0};
  // The zero timeout makes poll a pure check, so the read starts only when bytes are waiting.
  while (::poll(&line, 1, 0) > 0 && (line.revents & POLLIN)) {
    if (::read(pty_.Master(), chunk, sizeof chunk) <= 0) return;
  }
}

#pragma once

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <system_error>
#include <thread>
#include <utility>

#include "tools/pseudo_terminal/unique_fd.h"

// A pipe that tells a board's thread to return from its poll.
class WakePipe {
 public:
  WakePipe() {
    std::array<int, 2> fds{};
    if (pipe2(fds.data(), O_CLOEXEC | O_NONBLOCK) != 0) {
      throw std::system_error(errno, std::generic_category(), "pipe2");
    }
    read_.Reset(fds[0]);
    write_.Reset(fds[1]);
  }

  int ReadEnd() const { return read_.Get(); }

  void Wake() const {
    const std::uint8_t byte = 1;
    // A full pipe already holds a wake-up, so a failed write loses nothing.
    [[maybe_unused]] const ssize_t n = write(write_.Get(), &byte, 1);
  }

  void Drain() const {
    std::array<std::uint8_t, 16> buffer{};
    while (read(read_.Get(), buffer.data(), buffer.size()) > 0) {
    }
  }

 private:
  UniqueFd read_;
  UniqueFd write_;
};

// A board's thread must not take the program's signals (Ctrl-C belongs to the main thread), so it
// is started with them all blocked; it inherits the mask.
template <typename F>
std::thread StartWithSignalsBlocked(F&& body) {
  sigset_t all;
  sigset_t previous;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &previous);
  std::thread thread(std::forward<F>(body));
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return thread;
}

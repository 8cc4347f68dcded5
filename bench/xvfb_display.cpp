/*
 * Starts an Xvfb server and sets DISPLAY and QT_QPA_PLATFORM in this process, for children to
 * inherit. Xvfb picks a free display number itself and writes it to a pipe, where
 * AwaitDisplayNumber reads it; if no number comes, the constructor stops the server and chooses
 * offscreen. The destructor stops a server that is still held in pid_.
 */
#include "bench/xvfb_display.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace {

// The display number that Xvfb writes to -displayfd once it takes connections; -1 if none
// comes within a few seconds.
int AwaitDisplayNumber(int from_server) {
  // The number can come in pieces and is whole only at the newline: "1" and then "02\n" make 102.
  std::string number;
  for (int waited = 0; waited < 10'000;) {
    pollfd ready{from_server, POLLIN, 0};
    if (::poll(&ready, 1, 100) <= 0) {
      // Only polls that bring nothing count towards the limit: 100 of them at 100 ms, about ten
      // seconds.
      waited += 100;
      continue;
    }
    char chunk[32];
    const ssize_t got = ::read(from_server, chunk, sizeof chunk);
    // A read of 0 means that the write end is closed everywhere, as when the server exits early;
    // the constructor closes its own copy first, or this would never be seen.
    if (got <= 0) break;
    number.append(chunk, static_cast<std::size_t>(got));
    if (number.find('\n') != std::string::npos) return std::atoi(number.c_str());
  }
  return -1;
}

}  // namespace

XvfbDisplay::XvfbDisplay() {
  const char* offscreen = std::getenv("SERVO_BENCH_OFFSCREEN");
  if (offscreen && std::string(offscreen) == "1") {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    return;
  }
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) return;
  ::fcntl(pipe_fds[0], F_SETFD, FD_CLOEXEC);
  // The write end is not marked close-on-exec, unlike the read end, so Xvfb inherits it under this
  // same number.
  const std::string fd = std::to_string(pipe_fds[1]);
  std::vector<std::string> args{"Xvfb",         "-displayfd", fd,    "-screen", "0",
                                "1280x1024x24", "-nolisten",  "tcp", "-noreset"};
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  const int spawned = ::posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv.data(), environ);
  ::posix_spawn_file_actions_destroy(&actions);
  ::close(pipe_fds[1]);
  const int display = spawned == 0 ? AwaitDisplayNumber(pipe_fds[0]) : -1;
  ::close(pipe_fds[0]);
  if (spawned != 0) pid_ = -1;
  if (display < 0) {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
    pid_ = -1;
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    return;
  }
  ::setenv("DISPLAY", (":" + std::to_string(display)).c_str(), 1);
  ::setenv("QT_QPA_PLATFORM", "xcb", 1);
  description_ = "Xvfb :" + std::to_string(display);
}

XvfbDisplay::~XvfbDisplay() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  ::waitpid(pid_, nullptr, 0);
}

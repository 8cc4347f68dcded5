/*
 * Runs a headless weston in a temporary folder and, through Session, points this process's
 * environment at it, which children then inherit. The constructor makes the folder, spawns weston
 * and waits for its socket; the destructor goes by pid_ and runtime_ to stop the process and
 * delete the folder. The display must therefore outlive the programs started in a Session.
 */
#include "bench/weston_display.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr const char* kSocket = "bench-wayland";

std::string Get(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// Get gives an empty string for an unset variable, so an empty value is put back by unsetting it.
void Restore(const char* name, const std::string& value) {
  if (value.empty()) {
    ::unsetenv(name);
  } else {
    ::setenv(name, value.c_str(), 1);
  }
}

}  // namespace

WestonDisplay::WestonDisplay() {
  char folder[] = "/tmp/weston-bench-XXXXXX";
  if (::mkdtemp(folder) == nullptr) return;
  runtime_ = folder;
  const std::string runtime_setting = "XDG_RUNTIME_DIR=" + runtime_;
  std::vector<std::string> args{"weston",
                                "--backend=headless-backend.so",
                                std::string("--socket=") + kSocket,
                                "--idle-time=0",
                                "--width=1280",
                                "--height=1024"};
  std::vector<char*> argv;
  // The spawn call wants a null-ended array of char pointers; these point into args, which must
  // not change until the call is done.
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  std::vector<std::string> env_strings{runtime_setting};
  // The inherited folder setting is dropped, so that weston finds only the new one in its
  // environment.
  for (char** e = environ; *e != nullptr; ++e)
    if (std::string(*e).rfind("XDG_RUNTIME_DIR=", 0) != 0) env_strings.emplace_back(*e);
  std::vector<char*> envp;
  for (std::string& e : env_strings) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  ::posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  const int spawned = ::posix_spawnp(&pid_, "weston", &actions, nullptr, argv.data(), envp.data());
  ::posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    // A failed spawn leaves the pid unspecified, and Running and the destructor take a positive
    // one for a live child.
    pid_ = -1;
    description_ = "no weston: it is not installed";
    return;
  }
  const std::filesystem::path socket = std::filesystem::path(runtime_) / kSocket;
  // At most 200 looks 50 ms apart, so about ten seconds; the socket's file is the sign that weston
  // is up.
  for (int waited = 0; waited < 10'000 && !std::filesystem::exists(socket); waited += 50)
    ::usleep(50'000);
  if (!std::filesystem::exists(socket)) {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
    description_ = "no weston: it gave no socket";
    return;
  }
  description_ = "weston headless";
}

WestonDisplay::~WestonDisplay() {
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
  if (!runtime_.empty()) {
    // With an error_code, remove_all reports a failed removal there instead of throwing out of the
    // destructor.
    std::error_code ignored;
    std::filesystem::remove_all(runtime_, ignored);
  }
}

WestonDisplay::Session::Session(const WestonDisplay& display)
    : display_(Get("DISPLAY")),
      platform_(Get("QT_QPA_PLATFORM")),
      runtime_(Get("XDG_RUNTIME_DIR")) {
  ::unsetenv("DISPLAY");
  ::setenv("QT_QPA_PLATFORM", "wayland", 1);
  ::setenv("WAYLAND_DISPLAY", kSocket, 1);
  ::setenv("XDG_RUNTIME_DIR", display.runtime_.c_str(), 1);
}

WestonDisplay::Session::~Session() {
  Restore("DISPLAY", display_);
  Restore("QT_QPA_PLATFORM", platform_);
  Restore("XDG_RUNTIME_DIR", runtime_);
  ::unsetenv("WAYLAND_DISPLAY");
}

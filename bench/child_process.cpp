/*
 * Starts a program with its standard input and output on pipes and talks to it in lines. Send
 * writes a command; Expect takes lines from ReadLine, which buffers partial input in pending_,
 * until one begins with the wanted word. Failures and timeouts surface as std::runtime_error.
 */
#include "bench/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <stdexcept>

#include "bench/bench_clock.h"

extern char** environ;

namespace {

[[noreturn]] void Fail(const std::string& what) {
  throw std::runtime_error(what + ": " + std::strerror(errno));
}

// Waits up to `ms` for the child to end; true when it has.
bool Reaped(pid_t pid, int ms) {
  for (int waited = 0; waited <= ms; waited += 10) {
    if (::waitpid(pid, nullptr, WNOHANG) == pid) return true;
    ::usleep(10'000);
  }
  return false;
}

// Runs the calling thread on `core` alone until the end of the scope, so that a child started
// meanwhile inherits that and every thread it starts does too.
class PinnedToCore {
 public:
  // A negative core means no pinning, and the destructor then leaves the affinity alone.
  explicit PinnedToCore(int core) : pinned_(core >= 0) {
    if (!pinned_) return;
    ::sched_getaffinity(0, sizeof saved_, &saved_);
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(static_cast<std::size_t>(core), &one);
    if (::sched_setaffinity(0, sizeof one, &one) != 0) Fail("sched_setaffinity");
  }
  ~PinnedToCore() {
    if (pinned_) ::sched_setaffinity(0, sizeof saved_, &saved_);
  }
  PinnedToCore(const PinnedToCore&) = delete;
  PinnedToCore& operator=(const PinnedToCore&) = delete;

 private:
  bool pinned_;
  cpu_set_t saved_{};
};

}  // namespace

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& arguments,
                           int core)
    : program_(program) {
  int in[2];
  int out[2];
  // Close-on-exec keeps the original pipe ends out of the child; the copies made by dup2 on
  // descriptors 0 and 1 stay open. If the child inherited the write end of its own input, it would
  // never see end of file when the parent closes its end.
  if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) Fail("pipe");
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
  ::posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  int spawned = 0;
  {
    // The affinity must be set before the spawn because the child inherits it; the inner scope
    // restores the parent's as soon as the spawn returns.
    const PinnedToCore pinned(core);
    started_ns_ = MonotonicNs();
    spawned = ::posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
  }
  ::posix_spawn_file_actions_destroy(&actions);
  ::close(in[0]);
  ::close(out[1]);
  to_child_ = in[1];
  from_child_ = out[0];
  if (spawned != 0) {
    // posix_spawn returns its error number, while Fail reads errno.
    errno = spawned;
    Fail("posix_spawn " + program);
  }
}

ChildProcess::~ChildProcess() {
  // Closing its input is the child's cue to quit.
  ::close(to_child_);
  if (!Reaped(pid_, 5000)) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  ::close(from_child_);
}

void ChildProcess::Send(std::string_view line) {
  std::string text(line);
  text += '\n';
  if (::write(to_child_, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
    Fail("write to " + program_);
}

std::string ChildProcess::Expect(std::string_view word, std::chrono::milliseconds timeout) {
  // One deadline covers the whole call, so lines that don't match use up the same time instead of
  // renewing it.
  const std::int64_t deadline = MonotonicNs() + timeout.count() * 1'000'000;
  for (;;) {
    std::string line = ReadLine(deadline);
    // The word must be followed by a space or the end of the line: "count" matches "count 12" but
    // not "counter 12".
    if (word.empty() || (line.compare(0, word.size(), word) == 0 &&
                         (line.size() == word.size() || line[word.size()] == ' ')))
      return line;
    std::fprintf(stderr, "%s: %s\n", program_.c_str(), line.c_str());
  }
}

std::string ChildProcess::ReadLine(std::int64_t deadline_ns) {
  for (;;) {
    // One read can bring several lines or part of one. Whatever follows the first newline stays in
    // pending_ for the next call, and buffered lines are returned even after the deadline.
    if (const auto end = pending_.find('\n'); end != std::string::npos) {
      std::string line = pending_.substr(0, end);
      pending_.erase(0, end + 1);
      return line;
    }
    // Whole milliseconds round down, so less than 1 ms left counts as expired.
    const std::int64_t left_ms = (deadline_ns - MonotonicNs()) / 1'000'000;
    if (left_ms <= 0) throw std::runtime_error(program_ + ": no reply in time");
    pollfd reply{from_child_, POLLIN, 0};
    // After a timeout or an interrupted poll, the loop goes back to check the deadline.
    if (::poll(&reply, 1, static_cast<int>(left_ms)) <= 0) continue;
    char chunk[4096];
    const ssize_t got = ::read(from_child_, chunk, sizeof chunk);
    if (got == 0) throw std::runtime_error(program_ + ": ended before replying");
    if (got < 0 && errno != EINTR) Fail("read from " + program_);
    if (got > 0) pending_.append(chunk, static_cast<std::size_t>(got));
  }
}

std::vector<std::string> Fields(const std::string& line) {
  std::istringstream words(line);
  std::vector<std::string> fields;
  for (std::string word; words >> word;) fields.push_back(word);
  return fields;
}

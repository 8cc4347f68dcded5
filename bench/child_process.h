#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A program under measurement, run as a child with its standard input and output on pipes:
// the harness sends it one-line commands and reads its one-line replies.
class ChildProcess {
 public:
  // With a core given, the child and all its threads run on that core only.
  ChildProcess(const std::string& program, const std::vector<std::string>& arguments,
               int core = -1);
  // Asks the child to quit, and kills it if it does not.
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Monotonic time just before the child was started.
  std::int64_t StartedNs() const { return started_ns_; }
  pid_t Pid() const { return pid_; }

  void Send(std::string_view line);
  // The next line whose first word is `word` (any line for an empty word); other lines are
  // passed on to stderr. Throws when none comes within the time.
  std::string Expect(std::string_view word,
                     std::chrono::milliseconds timeout = std::chrono::seconds(30));

 private:
  std::string ReadLine(std::int64_t deadline_ns);

  pid_t pid_ = -1;
  int to_child_ = -1;
  int from_child_ = -1;
  std::string pending_;
  std::int64_t started_ns_ = 0;
  std::string program_;
};

// The whitespace-separated fields of a reply line.
std::vector<std::string> Fields(const std::string& line);

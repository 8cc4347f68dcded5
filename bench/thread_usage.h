#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

// What each thread of another process has used so far, from /proc/<pid>/task.
struct ThreadUsage {
  pid_t tid = 0;
  std::string name;
  std::int64_t cpu_ns = 0;  // time on a CPU (schedstat), finer than the tick-based counts
  long voluntary_switches = 0;
  long involuntary_switches = 0;
};
std::vector<ThreadUsage> ThreadsOf(pid_t pid);

// What each thread used between two looks; a thread that started meanwhile counts from 0.
std::vector<ThreadUsage> UsedBetween(const std::vector<ThreadUsage>& before,
                                     const std::vector<ThreadUsage>& after);

// The sums over all threads.
ThreadUsage Total(const std::vector<ThreadUsage>& threads);

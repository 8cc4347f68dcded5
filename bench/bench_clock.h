#pragma once

#include <cstdint>

// Clocks and usage counters for the benchmarks. Monotonic times are comparable between
// processes on the same machine, so a parent and its child can time one event together.

std::int64_t MonotonicNs();
// CPU time, user and system, of the calling thread only.
std::int64_t ThreadCpuNs();
// Sleeps until the monotonic clock reads `deadline_ns`.
void SleepUntilNs(std::int64_t deadline_ns);

struct ProcessUsage {
  std::int64_t cpu_ns = 0;  // user + system, all threads
  long voluntary_switches = 0;
  long involuntary_switches = 0;
  std::int64_t resident_bytes = 0;  // now, not the peak
};
ProcessUsage SelfUsage();

// Counts as the units the figures are printed in.
inline double Milliseconds(std::int64_t ns) {
  return static_cast<double>(ns) / 1e6;
}
inline double Seconds(std::int64_t ns) {
  return static_cast<double>(ns) / 1e9;
}
inline double Mebibytes(std::int64_t bytes) {
  return static_cast<double>(bytes) / (1024.0 * 1024.0);
}

/*
 * Reads the system clocks and this process's resource counters, giving times as whole nanoseconds.
 * MonotonicNs and SleepUntilNs share one clock, so a deadline is a MonotonicNs reading plus an
 * offset.
 */
#include "bench/bench_clock.h"

#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <string>

namespace {

std::int64_t Ns(const timespec& t) {
  return std::int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec;
}

std::int64_t Ns(const timeval& t) {
  return std::int64_t{t.tv_sec} * 1'000'000'000 + std::int64_t{t.tv_usec} * 1000;
}

std::int64_t ReadClock(clockid_t clock) {
  timespec now{};
  ::clock_gettime(clock, &now);
  return Ns(now);
}

// VmRSS from /proc/self/status, in bytes.
std::int64_t ResidentBytes() {
  std::ifstream status("/proc/self/status");
  std::string key;
  while (status >> key) {
    if (key == "VmRSS:") {
      std::int64_t kib = 0;
      status >> kib;
      return kib * 1024;
    }
    // Drops the rest of this line so that the next word read is again a key.
    status.ignore(1 << 12, '\n');
  }
  return 0;
}

}  // namespace

std::int64_t MonotonicNs() {
  return ReadClock(CLOCK_MONOTONIC);
}

std::int64_t ThreadCpuNs() {
  return ReadClock(CLOCK_THREAD_CPUTIME_ID);
}

void SleepUntilNs(std::int64_t deadline_ns) {
  const timespec deadline{static_cast<time_t>(deadline_ns / 1'000'000'000),
                          static_cast<long>(deadline_ns % 1'000'000'000)};
  // The deadline is absolute, so a sleep cut short by a signal can simply be restarted without
  // lengthening the wait. The call returns its error instead of setting errno.
  while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
  }
}

ProcessUsage SelfUsage() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return {Ns(usage.ru_utime) + Ns(usage.ru_stime), usage.ru_nvcsw, usage.ru_nivcsw,
          ResidentBytes()};
}

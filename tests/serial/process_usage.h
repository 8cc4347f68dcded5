#pragma once

#include <time.h>

#include <cstddef>
#include <fstream>
#include <string>

// CPU time the whole process has used, in seconds.
inline double ProcessCpuSeconds() {
  timespec used{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &used);
  return static_cast<double>(used.tv_sec) + static_cast<double>(used.tv_nsec) * 1e-9;
}

// Resident memory of the process in bytes (VmRSS of /proc/self/status), 0 if unknown.
inline std::size_t ResidentBytes() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::stoul(line.substr(6)) * 1024;
  return 0;
}

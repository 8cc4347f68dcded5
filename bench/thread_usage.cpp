/*
 * Takes snapshots of the CPU time and context switches of a process's threads from the text files
 * of /proc. ThreadsOf walks the process's task folder and has ReadThread parse two files per
 * thread; UsedBetween subtracts one snapshot from a later one, and Total adds up either kind of
 * list. Nothing is kept between calls, so the caller holds both snapshots.
 */
#include "bench/thread_usage.h"

#include <dirent.h>

#include <fstream>
#include <string>

namespace {

ThreadUsage ReadThread(const std::string& task, pid_t tid) {
  ThreadUsage usage;
  usage.tid = tid;
  std::ifstream status(task + "/status");
  for (std::string line; std::getline(status, line);) {
    const auto colon = line.find(':');
    if (colon == std::string::npos) continue;
    const std::string key = line.substr(0, colon);
    const auto start = line.find_first_not_of(" \t", colon + 1);
    if (start == std::string::npos) continue;
    const std::string value = line.substr(start);
    if (key == "Name") usage.name = value;
    if (key == "voluntary_ctxt_switches") usage.voluntary_switches = std::stol(value);
    if (key == "nonvoluntary_ctxt_switches") usage.involuntary_switches = std::stol(value);
  }
  std::ifstream schedstat(task + "/schedstat");
  // Only the first number of schedstat, the nanoseconds spent on a CPU, is read; the rest of the
  // line is left.
  schedstat >> usage.cpu_ns;
  return usage;
}

}  // namespace

std::vector<ThreadUsage> ThreadsOf(pid_t pid) {
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  std::vector<ThreadUsage> threads;
  DIR* dir = ::opendir(tasks.c_str());
  // A process that has already gone gives an empty list, not an error.
  if (!dir) return threads;
  while (const dirent* entry = ::readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    const auto tid = static_cast<pid_t>(std::stol(entry->d_name));
    threads.push_back(ReadThread(tasks + "/" + entry->d_name, tid));
  }
  ::closedir(dir);
  return threads;
}

std::vector<ThreadUsage> UsedBetween(const std::vector<ThreadUsage>& before,
                                     const std::vector<ThreadUsage>& after) {
  std::vector<ThreadUsage> used;
  // A copy, because the counts are reduced in place: 900 ns now and 650 before leaves 250. Threads
  // found only in before drop out.
  for (ThreadUsage thread : after) {
    for (const ThreadUsage& earlier : before) {
      if (earlier.tid != thread.tid) continue;
      thread.cpu_ns -= earlier.cpu_ns;
      thread.voluntary_switches -= earlier.voluntary_switches;
      thread.involuntary_switches -= earlier.involuntary_switches;
    }
    used.push_back(thread);
  }
  return used;
}

ThreadUsage Total(const std::vector<ThreadUsage>& threads) {
  ThreadUsage total;
  total.name = "all";
  for (const ThreadUsage& thread : threads) {
    total.cpu_ns += thread.cpu_ns;
    total.voluntary_switches += thread.voluntary_switches;
    total.involuntary_switches += thread.involuntary_switches;
  }
  return total;
}

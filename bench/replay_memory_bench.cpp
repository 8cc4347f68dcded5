// What a replay's memory grows with: servo-board-sim --replay of a gibibyte log of valid rows,
// played as fast as the line takes and every frame read and checked, against the same replay of
// a log of 43 kB (the floor: the program itself). Also /dev/zero and a sparse gibibyte, which are
// refused at their first line. Each figure is the child's peak resident memory: VmHWM just before
// it is stopped. The refused ones end by themselves before that can be read: theirs is ru_maxrss
// from wait4(), which after a spawn from here counts this harness's own size too (about 3 MB), so
// it is an upper bound.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/figures.h"
#include "bench/probe_client.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// Frame i of a made-up log: every field moves, so that a frame out of place is seen.
std::uint8_t FrameByte(std::uint64_t i, int at) {
  const std::uint16_t sonar = static_cast<std::uint16_t>(i);
  switch (at) {
    case 0:
      return static_cast<std::uint8_t>(sonar & 0xFF);
    case 1:
      return static_cast<std::uint8_t>(sonar >> 8);
    case 2:
      return static_cast<std::uint8_t>(i % 251);
    default:
      return static_cast<std::uint8_t>(i / 256);
  }
}

// Rows 1 ms apart from 2026-12-23T00:00:00Z until the file holds `bytes`; returns the rows.
std::uint64_t WriteLog(const fs::path& path, std::uint64_t bytes) {
  std::FILE* out = std::fopen(path.c_str(), "w");
  if (out == nullptr) throw std::runtime_error("cannot write " + path.string());
  std::setvbuf(out, nullptr, _IOFBF, 1 << 20);
  std::uint64_t written =
      static_cast<std::uint64_t>(std::fprintf(out, "time,sonar,infrared,pulse,servo\n"));
  const std::time_t start = 1'798'675'200;  // 2026-12-23T00:00:00Z
  std::uint64_t rows = 0;
  char day[32] = {};
  std::time_t day_of = -1;
  for (; written < bytes; ++rows) {
    const std::time_t second = start + static_cast<std::time_t>(rows / 1000);
    if (second != day_of) {
      std::tm utc{};
      gmtime_r(&second, &utc);
      std::strftime(day, sizeof day, "%Y-%m-%dT%H:%M:%S", &utc);
      day_of = second;
    }
    const int n = std::fprintf(
        out, "%s.%03uZ,%u,%u,%u,50\n", day, static_cast<unsigned>(rows % 1000),
        static_cast<unsigned>(static_cast<std::uint16_t>(rows)),
        static_cast<unsigned>(FrameByte(rows, 2)), static_cast<unsigned>(FrameByte(rows, 3)));
    written += static_cast<std::uint64_t>(n);
  }
  if (std::fclose(out) != 0) throw std::runtime_error("cannot write " + path.string());
  return rows;
}

// The peak resident memory of a running process, or 0 if it has ended.
long PeakResidentKb(pid_t pid) {
  std::FILE* status = std::fopen(("/proc/" + std::to_string(pid) + "/status").c_str(), "r");
  if (status == nullptr) return 0;
  long kb = 0;
  char line[256];
  while (std::fgets(line, sizeof line, status) != nullptr) {
    if (std::sscanf(line, "VmHWM: %ld kB", &kb) == 1) break;
  }
  std::fclose(status);
  return kb;
}

struct Run {
  long maxrss_kb = 0;
  int exit_code = -1;
  std::uint64_t frames = 0;      // read from the line
  std::uint64_t mismatches = 0;  // frames not as the log has them
  double seconds = 0;
};

// servo-board-sim --replay `file`, fast; reads `expected_frames` from its line and then stops it.
Run Replay(const std::string& file, std::uint64_t expected_frames) {
  int out[2];
  if (pipe(out) != 0) throw std::runtime_error("pipe");
  std::vector<std::string> args{kServoBoardSim, "--replay", file, "--speed", "1000000", "--quiet"};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  pid_t pid = -1;
  const Clock::time_point started = Clock::now();
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
    throw std::runtime_error("cannot start servo-board-sim");
  }
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);

  Run run;
  std::string device;
  char c = 0;
  pollfd said{out[0], POLLIN, 0};
  while (poll(&said, 1, 10'000) > 0 && read(out[0], &c, 1) == 1 && c != '\n') device += c;
  if (!device.empty() && expected_frames > 0) {
    const int line = open(device.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios raw{};
    tcgetattr(line, &raw);
    cfmakeraw(&raw);
    tcsetattr(line, TCSANOW, &raw);
    const std::uint8_t servo = 50;  // the replay starts with the first servo byte
    if (write(line, &servo, 1) != 1) throw std::runtime_error("cannot write to " + device);
    std::vector<std::uint8_t> buffer(1 << 16);
    std::uint64_t at = 0;  // bytes read
    pollfd in{line, POLLIN, 0};
    while (at < expected_frames * 4 && poll(&in, 1, 10'000) > 0) {
      const ssize_t n = read(line, buffer.data(), buffer.size());
      if (n <= 0) break;
      for (ssize_t k = 0; k < n; ++k, ++at) {
        if (buffer[static_cast<std::size_t>(k)] != FrameByte(at / 4, static_cast<int>(at % 4))) {
          ++run.mismatches;
        }
      }
    }
    run.frames = at / 4;
    close(line);
  }
  run.maxrss_kb = PeakResidentKb(pid);
  kill(pid, SIGTERM);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  if (run.maxrss_kb == 0) run.maxrss_kb = usage.ru_maxrss;
  run.seconds = std::chrono::duration<double>(Clock::now() - started).count();
  close(out[0]);
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

}  // namespace

int main(int argc, char** argv) try {
  const bool quick = HasFlag(argc, argv, "--quick");
  const std::uint64_t big_bytes = quick ? std::uint64_t{16} << 20 : std::uint64_t{1} << 30;
  char pattern[] = "/tmp/replay-memory-XXXXXX";
  if (mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp");
  const fs::path dir = pattern;
  const fs::path big = dir / "big.csv";
  const fs::path small = dir / "small.csv";
  const fs::path sparse = dir / "sparse.csv";
  const std::uint64_t big_rows = WriteLog(big, big_bytes);
  const std::uint64_t small_rows = WriteLog(small, 44'000);
  {
    std::FILE* made = std::fopen(sparse.c_str(), "w");
    std::fclose(made);
  }
  fs::resize_file(sparse, std::uint64_t{1} << 30);
  std::fprintf(stderr, "replay_memory_bench: %llu rows in %.0f MiB, %llu in the floor\n",
               static_cast<unsigned long long>(big_rows),
               static_cast<double>(fs::file_size(big)) / (1 << 20),
               static_cast<unsigned long long>(small_rows));

  const Run floor = Replay(small.string(), small_rows);
  const Run whole = Replay(big.string(), big_rows);
  const Run zero = Replay("/dev/zero", 0);
  const Run holes = Replay(sparse.string(), 0);
  fs::remove_all(dir);

  if (floor.frames != small_rows || whole.frames != big_rows || whole.mismatches != 0 ||
      floor.mismatches != 0) {
    std::fprintf(stderr, "replay_memory_bench: frames %llu of %llu, %llu mismatched\n",
                 static_cast<unsigned long long>(whole.frames),
                 static_cast<unsigned long long>(big_rows),
                 static_cast<unsigned long long>(whole.mismatches));
    return 1;
  }
  if (zero.exit_code != 2 || holes.exit_code != 2) {
    std::fprintf(stderr, "replay_memory_bench: /dev/zero ended with %d, the sparse file with %d\n",
                 zero.exit_code, holes.exit_code);
    return 1;
  }
  PrintFigure("replay.maxrss_floor", static_cast<double>(floor.maxrss_kb), "kB",
              "reference: a log of 43 kB");
  PrintFigure("replay.maxrss_big_log", static_cast<double>(whole.maxrss_kb), "kB",
              quick ? "16 MiB of rows" : "1 GiB of rows");
  PrintFigure("replay.big_log_over_floor",
              static_cast<double>(whole.maxrss_kb) / static_cast<double>(floor.maxrss_kb), "ratio",
              "flat: about 1");
  PrintFigure("replay.big_log_frames_per_s", static_cast<double>(whole.frames) / whole.seconds,
              "frames/s", "every frame read and checked");
  PrintFigure("replay.maxrss_dev_zero", static_cast<double>(zero.maxrss_kb), "kB",
              "refused; at most, with the harness");
  PrintFigure("replay.maxrss_sparse_1gib", static_cast<double>(holes.maxrss_kb), "kB",
              "refused; at most, with the harness");
  return 0;
} catch (const std::exception& e) {
  std::fprintf(stderr, "replay_memory_bench: %s\n", e.what());
  return 1;
}

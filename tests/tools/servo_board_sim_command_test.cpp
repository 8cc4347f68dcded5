#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "tests/tools/slave_line.h"

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// servo-board-sim run as a child, its output read line by line and its stderr left to ours.
class SimProcess {
 public:
  explicit SimProcess(const std::vector<std::string>& options) {
    std::vector<std::string> args{SERVO_BOARD_SIM_PATH};
    args.insert(args.end(), options.begin(), options.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int out[2];
    if (pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    out_ = out[0];
  }
  ~SimProcess() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) close(out_);
  }

  bool Started() const { return pid_ > 0; }

  // The next line of its output, or nullopt if none comes within the limit.
  std::optional<std::string> Line(Clock::duration limit = 2s) {
    const Clock::time_point end = Clock::now() + limit;
    for (;;) {
      if (const auto newline = buffered_.find('\n'); newline != std::string::npos) {
        std::string line = buffered_.substr(0, newline);
        buffered_.erase(0, newline + 1);
        return line;
      }
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now());
      pollfd pfd{out_, POLLIN, 0};
      if (left.count() <= 0 || poll(&pfd, 1, static_cast<int>(left.count())) <= 0) {
        return std::nullopt;
      }
      char chunk[256];
      const ssize_t n = read(out_, chunk, sizeof chunk);
      if (n <= 0) return std::nullopt;
      buffered_.append(chunk, static_cast<std::size_t>(n));
    }
  }

  // Sends the signal and returns the exit status, or -1 if it did not exit normally in time.
  int StopWith(int signal_number, Clock::duration limit = 2s) {
    kill(pid_, signal_number);
    return Wait(limit);
  }

  int Wait(Clock::duration limit = 2s) {
    const Clock::time_point end = Clock::now() + limit;
    int status = 0;
    while (waitpid(pid_, &status, WNOHANG) == 0) {
      if (Clock::now() > end) return -1;
      usleep(10'000);
    }
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  std::string buffered_;
};

class SimCommand : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "servo-board-sim-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path dir_;
};

}  // namespace

TEST_F(SimCommand, PlaysTheBoardUntilTerminatedAndTidiesItsLink) {
  const fs::path link = dir_ / "servo-panel" / "com2";
  SimProcess sim({"--rate", "4800", "--link", link.string()});
  ASSERT_TRUE(sim.Started());

  const std::optional<std::string> device = sim.Line();
  ASSERT_TRUE(device.has_value());
  EXPECT_EQ(device->rfind("/dev/pts/", 0), 0u) << *device;
  EXPECT_EQ(sim.Line(), "linked " + link.string() + " -> " + *device);
  EXPECT_EQ(fs::read_symlink(link), *device);

  SlaveLine line(link.string());
  ASSERT_TRUE(line.IsOpen());
  const auto frames = WholeFrames(line.ReadFor(200ms));
  EXPECT_GT(frames.size(), 50u);
  ASSERT_TRUE(line.Write({50}));
  EXPECT_EQ(sim.Line(), "servo 50");
  ASSERT_TRUE(line.Write({0}));
  EXPECT_EQ(sim.Line(), "servo 0");

  EXPECT_EQ(sim.StopWith(SIGTERM), 0);
  EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
}

TEST_F(SimCommand, WithoutALinkItSaysHowToMakeOne) {
  SimProcess sim({});
  ASSERT_TRUE(sim.Started());
  const std::optional<std::string> device = sim.Line();
  ASSERT_TRUE(device.has_value());
  EXPECT_EQ(sim.Line(), "point COM 2 at it: ln -sf " + *device + " ~/.config/servo-panel/com2");
  EXPECT_EQ(sim.StopWith(SIGINT), 0);
}

TEST_F(SimCommand, QuietPrintsOnlyTheDevice) {
  SimProcess sim({"--quiet"});
  ASSERT_TRUE(sim.Started());
  const std::optional<std::string> device = sim.Line();
  ASSERT_TRUE(device.has_value());
  SlaveLine line(*device);
  ASSERT_TRUE(line.IsOpen());
  ASSERT_TRUE(line.Write({50}));
  EXPECT_EQ(sim.Line(300ms), std::nullopt);
  EXPECT_EQ(sim.StopWith(SIGTERM), 0);
  EXPECT_EQ(sim.Line(), std::nullopt) << "nothing more once stopped";
}

TEST_F(SimCommand, HelpAndBadOptions) {
  SimProcess help({"--help"});
  ASSERT_TRUE(help.Started());
  const std::optional<std::string> first = help.Line();
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->rfind("Usage: servo-board-sim", 0), 0u) << *first;
  EXPECT_EQ(help.Wait(), 0);

  SimProcess bad({"--rate", "0"});
  ASSERT_TRUE(bad.Started());
  EXPECT_EQ(bad.Wait(), 2);
  EXPECT_EQ(bad.Line(), std::nullopt) << "errors go to stderr";

  const fs::path file = dir_ / "com2";
  { std::ofstream(file) << "keep me"; }
  SimProcess refused({"--link", file.string()});
  ASSERT_TRUE(refused.Started());
  EXPECT_EQ(refused.Wait(), 1);
  EXPECT_TRUE(fs::is_regular_file(file));
}

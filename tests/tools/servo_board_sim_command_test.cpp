/*
 * Runs the servo-board-sim program as a child process and checks it from outside: its output, its
 * exit codes, its links in the file system and the bytes on its device. A test starts the child
 * with its options, reads the device path from the first output line, opens that device or a link
 * to it, and talks to it as the panel would. It then ends the child with a signal or waits for it,
 * and only afterwards reads the error output. The fixture gives each test a folder of its own for
 * logs, links and FIFOs.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/tools/slave_line.h"

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// servo-board-sim run as a child, its output read line by line and its stderr kept for a look
// once it has ended. `environment` entries ("NAME=value") replace those of ours.
class SimProcess {
 public:
  // Starts the child with a pipe on its standard output and another on its standard error. If a
  // pipe or the start itself fails, pid_ stays or becomes -1 and Started() tells so; a constructor
  // cannot use ASSERT, so tests check that first.
  explicit SimProcess(const std::vector<std::string>& options,
                      const std::vector<std::string>& environment = {}) {
    std::vector<std::string> args{SERVO_BOARD_SIM_PATH};
    args.insert(args.end(), options.begin(), options.end());
    std::vector<char*> argv;
    // The pointers lead into the strings of args, which must therefore stay unchanged until the
    // spawn. The extra place is for the null pointer that ends the array.
    argv.reserve(args.size() + 1);
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env = environment;
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string entry(*e);
      // The name keeps its '=', so an override of HOME does not also drop a variable such as
      // HOMEDIR.
      const std::string name = entry.substr(0, entry.find('=') + 1);
      bool replaced = false;
      for (const std::string& mine : environment) replaced |= mine.rfind(name, 0) == 0;
      if (!replaced) env.push_back(entry);
    }
    std::vector<char*> envp;
    envp.reserve(env.size() + 1);
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    int out[2];
    int err[2];
    if (pipe(out) != 0 || pipe(err) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // In the child, the writing ends take the places of its standard output and standard error,
    // and the reading ends are closed.
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, err[0]);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    // The parent must give up its copies of the writing ends, or its reads would never see the end
    // of the output once the child has exited.
    close(out[1]);
    close(err[1]);
    out_ = out[0];
    err_ = err[0];
  }
  ~SimProcess() {
    // The guard matters twice over: a child already collected by Wait() needs no killing, and
    // kill() with a pid of -1 addresses every process the caller may signal.
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      // SIGKILL cannot be ignored, so this wait is short, and it leaves no zombie behind.
      waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) close(out_);
    if (err_ >= 0) close(err_);
  }

  bool Started() const { return pid_ > 0; }
  pid_t Pid() const { return pid_; }

  // The next line of its output, or nullopt if none comes within the limit.
  std::optional<std::string> Line(Clock::duration limit = 2s) {
    // One deadline for the whole call, however many pieces the line arrives in.
    const Clock::time_point end = Clock::now() + limit;
    for (;;) {
      // A line already buffered is returned without waiting, since one read can bring several.
      if (const auto newline = buffered_.find('\n'); newline != std::string::npos) {
        std::string line = buffered_.substr(0, newline);
        buffered_.erase(0, newline + 1);
        return line;
      }
      // Rounded up, so that a remainder below a millisecond still waits instead of counting as run
      // out.
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now());
      pollfd pfd{out_, POLLIN, 0};
      // The check for time left comes first, because poll() takes a negative timeout as no limit
      // at all.
      if (left.count() <= 0 || poll(&pfd, 1, static_cast<int>(left.count())) <= 0) {
        return std::nullopt;
      }
      char chunk[256];
      const ssize_t n = read(out_, chunk, sizeof chunk);
      // At the end of the output a last piece without a newline is not returned here; it stays in
      // buffered_ for RestOfOutput().
      if (n <= 0) return std::nullopt;
      buffered_.append(chunk, static_cast<std::size_t>(n));
    }
  }

  // All of its output that has not been read by Line(), up to its end: call once it has ended.
  std::string RestOfOutput() { return buffered_ + ReadToEnd(out_); }
  // Reading empties the pipe, so a second call would not return the same text again: keep the
  // result.
  std::string Errors() { return ReadToEnd(err_); }

  // Sends the signal and returns the exit status, or -1 if it did not exit normally in time.
  int StopWith(int signal_number, Clock::duration limit = 10s) {
    kill(pid_, signal_number);
    return Wait(limit);
  }

  // Does not wait for any effect, so callers must watch for it themselves. Needs a child that has
  // started and has not been collected, as pid_ is otherwise -1.
  int Signal(int signal_number) { return kill(pid_, signal_number); }

  // Looks every 10 ms whether the child has ended. On a timeout it returns -1 and keeps pid_, so
  // the destructor still kills the child.
  int Wait(Clock::duration limit = 10s) {
    const Clock::time_point end = Clock::now() + limit;
    int status = 0;
    while (waitpid(pid_, &status, WNOHANG) == 0) {
      if (Clock::now() > end) return -1;
      usleep(10'000);
    }
    // From here Started() is false, and nothing signals a number the system may since have given
    // to another process.
    pid_ = -1;
    // A child killed by a signal has no exit code and gives -1 too.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  // Reads until the other end is closed or two seconds pass in silence, so a child that stays
  // quiet but alive cannot block the test for good.
  static std::string ReadToEnd(int fd) {
    std::string text;
    char chunk[4096];
    pollfd pfd{fd, POLLIN, 0};
    while (poll(&pfd, 1, 2000) > 0) {
      const ssize_t n = read(fd, chunk, sizeof chunk);
      if (n <= 0) break;
      text.append(chunk, static_cast<std::size_t>(n));
    }
    return text;
  }

  // Positive only while there is a child to signal and collect.
  pid_t pid_ = -1;
  int out_ = -1;
  int err_ = -1;
  // Output read from the pipe but not yet handed out as a line.
  std::string buffered_;
};

class SimCommand : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "servo-board-sim-XXXXXX").string();
    // mkdtemp() writes the name it chose over the X's, so the pattern holds the real folder
    // afterwards.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path dir_;
};

}  // namespace

TEST_F(SimCommand, PlaysTheBoardUntilTerminatedAndTidiesItsLink) {
  // The folder servo-panel does not exist yet; the program has to make it.
  const fs::path link = dir_ / "servo-panel" / "com2";
  SimProcess sim({"--rate", "4800", "--link", link.string()});
  ASSERT_TRUE(sim.Started());

  const std::optional<std::string> device = sim.Line();
  ASSERT_TRUE(device.has_value());
  EXPECT_EQ(device->rfind("/dev/pts/", 0), 0u) << *device;
  // Through the board's plugged-in name, as a binding goes through /dev/serial/by-id.
  const fs::path plugged_in = fs::read_symlink(link);
  // The process number in the name keeps boards that run side by side apart.
  EXPECT_EQ(plugged_in.filename(), "board-" + std::to_string(sim.Pid()));
  EXPECT_EQ(sim.Line(),
            "linked " + link.string() + " -> " + plugged_in.string() + " -> " + *device);
  // There are two steps: the link leads to the board's name, and that name leads to the terminal
  // device.
  EXPECT_EQ(fs::read_symlink(plugged_in), *device);

  SlaveLine line(link.string());
  ASSERT_TRUE(line.IsOpen());
  const auto frames = WholeFrames(line.ReadFor(200ms));
  // At 4800 bytes a second 1200 frames go out each second, about 240 in 200 ms; the low bound
  // allows for a busy machine.
  EXPECT_GT(frames.size(), 50u);
  ASSERT_TRUE(line.Write({50}));
  EXPECT_EQ(sim.Line(), "servo 50");
  ASSERT_TRUE(line.Write({0}));
  EXPECT_EQ(sim.Line(), "servo 0");

  EXPECT_EQ(sim.StopWith(SIGTERM), 0);
  // symlink_status() looks at the link itself. A plain exists() follows it, and would also report
  // a dangling link as gone.
  EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
  EXPECT_FALSE(fs::exists(fs::symlink_status(plugged_in)));
}

namespace {

// True once the line hangs up within the limit, as a serial port sees a pulled cable.
bool HangsUp(const SlaveLine& line, Clock::duration limit = 5s) {
  const Clock::time_point end = Clock::now() + limit;
  while (Clock::now() < end) {
    pollfd pfd{line.Fd(), POLLIN, 0};
    // poll() reports a hang-up or an error even though only POLLIN was asked for.
    if (poll(&pfd, 1, 50) > 0 && (pfd.revents & (POLLHUP | POLLERR)) != 0) return true;
    std::uint8_t buffer[4096];
    // Takes what is still streaming so that input does not pile up; the bytes themselves do not
    // matter here.
    [[maybe_unused]] const ssize_t n = read(line.Fd(), buffer, sizeof buffer);
  }
  return false;
}

}  // namespace

TEST_F(SimCommand, OnAScheduleItHangsUpThenComesBackOnANewDeviceBehindItsLink) {
  const fs::path link = dir_ / "by-id" / "usb-servo-board";
  // Half a second plugged in, then half a second gone, over and over until it is stopped.
  SimProcess sim({"--unplug-every", "0.5", "--unplugged-for", "0.5", "--link", link.string()});
  ASSERT_TRUE(sim.Started());
  const std::optional<std::string> device = sim.Line();
  ASSERT_TRUE(device.has_value());
  const fs::path plugged_in = fs::read_symlink(link);
  ASSERT_EQ(sim.Line(),
            "linked " + link.string() + " -> " + plugged_in.string() + " -> " + *device);
  SlaveLine first(link.string());
  ASSERT_TRUE(first.IsOpen());

  EXPECT_EQ(sim.Line(5s), "unplugged");
  EXPECT_TRUE(HangsUp(first));
  first.Close();
  // The device line comes after the link is back, so the link may already point at it.
  const std::optional<std::string> again = sim.Line(5s);
  ASSERT_TRUE(again.has_value());
  // Only the kind of path is checked, not that it differs from the first: the system may hand out
  // the same number again.
  EXPECT_EQ(again->rfind("/dev/pts/", 0), 0u) << *again;
  // The outer link is untouched by the unplugging; only the board's name behind it now leads to
  // the new device.
  EXPECT_EQ(fs::read_symlink(link), plugged_in);
  EXPECT_EQ(fs::read_symlink(plugged_in), *again);
  SlaveLine second(link.string());
  ASSERT_TRUE(second.IsOpen());
  EXPECT_FALSE(WholeFrames(second.ReadFor(200ms)).empty()) << "streaming again";

  EXPECT_EQ(sim.StopWith(SIGTERM), 0);
  EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
}

TEST_F(SimCommand, SigUsr1UnplugsAndPlugsBackInAtOnce) {
  const fs::path link = dir_ / "com2";
  // With 600 s to stay away, a return within the test's limits can only come from the second
  // signal.
  SimProcess sim({"--quiet", "--unplugged-for", "600", "--link", link.string()});
  ASSERT_TRUE(sim.Started());
  const std::optional<std::string> device = sim.Line();
  ASSERT_TRUE(device.has_value());
  SlaveLine line(*device);
  ASSERT_TRUE(line.IsOpen());
  EXPECT_FALSE(HangsUp(line, 300ms)) << "no schedule: it stays plugged in";

  const fs::path plugged_in = fs::read_symlink(link);
  ASSERT_EQ(sim.Signal(SIGUSR1), 0);
  EXPECT_TRUE(HangsUp(line));
  line.Close();
  // With --quiet no line tells of the unplugging, so the test watches the file system until the
  // name has gone.
  const Clock::time_point gone = Clock::now();
  while (fs::exists(fs::symlink_status(plugged_in)) && Clock::now() < gone + 5s) usleep(10'000);
  EXPECT_FALSE(fs::exists(fs::symlink_status(plugged_in)))
      << "the plugged-in name goes with the device";
  EXPECT_EQ(fs::read_symlink(link), plugged_in) << "the binding stays, as a real unplug leaves it";

  ASSERT_EQ(sim.Signal(SIGUSR1), 0);
  // The next line is the new device path; no "unplugged" comes before it under --quiet.
  const std::optional<std::string> again = sim.Line(5s);
  ASSERT_TRUE(again.has_value()) << "back long before its 600 s were up";
  EXPECT_EQ(fs::read_symlink(plugged_in), *again);
  SlaveLine back(link.string());
  ASSERT_TRUE(back.IsOpen());
  EXPECT_FALSE(WholeFrames(back.ReadFor(200ms)).empty());
  EXPECT_EQ(sim.StopWith(SIGINT), 0);
}

TEST_F(SimCommand, ItsHintPointsComTwoAtItEvenInAFreshHome) {
  const fs::path home = dir_ / "home";
  fs::create_directory(home);
  // The configuration variable is set to empty, so the path must be built from HOME, and the real
  // home of whoever runs the test stays untouched.
  SimProcess sim({}, {"HOME=" + home.string(), "XDG_CONFIG_HOME="});
  ASSERT_TRUE(sim.Started());
  const std::optional<std::string> device = sim.Line();
  ASSERT_TRUE(device.has_value());
  const std::optional<std::string> hint = sim.Line();
  ASSERT_TRUE(hint.has_value());
  const std::string lead = "point COM 2 at it: ";
  ASSERT_EQ(hint->rfind(lead, 0), 0u) << *hint;
  // The command ends where the two spaces before the alternative begin.
  const std::size_t alternative = hint->find("  (or start servo-board-sim with --link ");
  ASSERT_NE(alternative, std::string::npos) << *hint;

  // What a user would paste into a shell of their own.
  const std::string command = hint->substr(lead.size(), alternative - lead.size());
  // The single quotes keep the outer shell from expanding ~ with its own HOME; the inner one
  // expands it with the fresh home. This works as long as the command itself holds no single
  // quote, which is so for this plain path.
  const std::string shell = "HOME='" + home.string() + "' sh -c '" + command + "'";
  ASSERT_EQ(std::system(shell.c_str()), 0) << command;
  // The link can only exist if the command also made the folders above it, as the home was empty.
  EXPECT_EQ(fs::read_symlink(home / ".config" / "servo-panel" / "com2"), *device);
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
  // Without --quiet the byte would be reported as "servo 50".
  EXPECT_EQ(sim.Line(300ms), std::nullopt);
  EXPECT_EQ(sim.StopWith(SIGTERM), 0);
  EXPECT_EQ(sim.Line(), std::nullopt) << "nothing more once stopped";
}

TEST_F(SimCommand, OptionsMapToExitCodesAndOutput) {
  const fs::path empty_log = dir_ / "empty.csv";
  { std::ofstream(empty_log) << "time,sonar,infrared,pulse,servo\n"; }
  const std::string usage_start = "Usage: servo-board-sim [OPTION]...\n";
  // Files that are no log, read only as far as it takes to tell: a sparse gibibyte of zero
  // bytes, a file of nothing but malformed lines, a time out of range.
  const fs::path sparse = dir_ / "sparse.csv";
  { std::ofstream made(sparse); }
  // Sets the length without writing any data, so the file takes up hardly any disk space.
  fs::resize_file(sparse, std::uintmax_t{1} << 30);
  const fs::path bad_lines = dir_ / "bad-lines.csv";
  {
    std::ofstream out(bad_lines);
    for (int i = 0; i < 100'000; ++i) out << "not,a,row\n";
  }
  const fs::path far_future = dir_ / "far-future.csv";
  {
    std::ofstream(far_future) << "time,sonar,infrared,pulse,servo\n9999-12-31T23:59:59Z,1,2,3,4\n";
  }
  struct Case {
    std::vector<std::string> args;
    int exit_code;
    std::string output_starts;  // stdout
    std::string first_error;    // the first line of stderr; empty when stderr must be empty
    bool usage_follows;         // the usage follows that line on stderr
  };
  // In "-qx" the q is accepted and only the x is refused, so the message names -x alone. /dev/zero
  // has no end, so that case can finish only if reading stops early. The usage follows mistakes in
  // the options, but not trouble with a file.
  const std::vector<Case> kCases = {
      {{"--help"}, 0, usage_start, "", false},
      {{"-h"}, 0, usage_start, "", false},
      {{"--version"}, 0, "servo-board-sim (servo-panel) " SERVO_PANEL_VERSION "\n", "", false},
      {{"-V"}, 0, "servo-board-sim (servo-panel) " SERVO_PANEL_VERSION "\n", "", false},
      {{"--bogus"}, 2, "", "servo-board-sim: unrecognised option: --bogus", true},
      {{"-qx"}, 2, "", "servo-board-sim: unrecognised option: -x", true},
      {{"--rate"}, 2, "", "servo-board-sim: missing argument for --rate", true},
      {{"--replay"}, 2, "", "servo-board-sim: missing argument for --replay", true},
      {{"--rate", "0"},
       2,
       "",
       "servo-board-sim: --rate wants bytes a second, above 0 and at most 10000000: 0",
       true},
      {{"--replay", "x.csv", "--speed", "0"},
       2,
       "",
       "servo-board-sim: --speed wants a factor above 0 and at most 1000000: 0",
       true},
      {{"--loop"}, 2, "", "servo-board-sim: --loop needs --replay FILE", true},
      {{"--now"}, 2, "", "servo-board-sim: --now needs --replay FILE", true},
      {{"--speed", "2"}, 2, "", "servo-board-sim: --speed needs --replay FILE", true},
      {{"--replay", "x.csv", "--seed", "3"},
       2,
       "",
       "servo-board-sim: --seed does not apply to --replay",
       true},
      {{"/dev/pts/3"}, 2, "", "servo-board-sim: unexpected argument: /dev/pts/3", true},
      {{"--unplug-every", "0"},
       2,
       "",
       "servo-board-sim: --unplug-every wants seconds, 0.001 to 86400: 0",
       true},
      {{"--replay", (dir_ / "missing.csv").string()},
       2,
       "",
       "servo-board-sim: cannot read " + (dir_ / "missing.csv").string() +
           ": No such file or directory",
       false},
      {{"--replay", dir_.string()},
       2,
       "",
       "servo-board-sim: reading " + dir_.string() +
           " failed: Is a directory; the file is not replayed",
       false},
      {{"--replay", empty_log.string()},
       2,
       "",
       "servo-board-sim: " + empty_log.string() + " holds no frames to replay",
       false},
      {{"--replay", "/dev/zero"},
       2,
       "",
       "servo-board-sim: /dev/zero:1: longer than 512 characters: not a log; the file is not "
       "replayed",
       false},
      {{"--replay", sparse.string()},
       2,
       "",
       "servo-board-sim: " + sparse.string() +
           ":1: longer than 512 characters: not a log; the file is not replayed",
       false},
      {{"--replay", bad_lines.string()},
       2,
       "",
       "servo-board-sim: " + bad_lines.string() +
           ":1: skipped, not the five fields time,sonar,infrared,pulse,servo",
       false},
      {{"--replay", far_future.string()},
       2,
       "",
       "servo-board-sim: " + far_future.string() +
           ":2: skipped, time is out of range, years 1970 to 2199 only: \"9999-12-31T23:59:59Z\"",
       false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.args.front());
    SimProcess sim(c.args);
    ASSERT_TRUE(sim.Started());
    // The output is read only after the exit, so it has to fit in the pipes: a child that fills
    // one blocks, and this wait runs out.
    EXPECT_EQ(sim.Wait(), c.exit_code);
    const std::string output = sim.RestOfOutput();
    const std::string errors = sim.Errors();
    // An empty expectation needs its own comparison, because every text starts with the empty
    // string.
    if (c.output_starts.empty()) {
      EXPECT_EQ(output, "");
    } else {
      EXPECT_EQ(output.rfind(c.output_starts, 0), 0u) << output;
    }
    if (c.first_error.empty()) {
      EXPECT_EQ(errors, "");
      continue;
    }
    const std::size_t newline = errors.find('\n');
    EXPECT_EQ(errors.substr(0, newline), c.first_error);
    // Without a newline, npos + 1 would wrap to 0 and the first line would be taken for the usage.
    if (c.usage_follows && newline != std::string::npos) {
      EXPECT_EQ(errors.substr(newline + 1).rfind(usage_start, 0), 0u) << errors;
    }
  }
}

// Too many malformed lines end the reading at the first one past the bound, named by its number.
TEST_F(SimCommand, AReplayStopsAtTheMalformedLineOneTooMany) {
  const fs::path log = dir_ / "bad-lines.csv";
  {
    std::ofstream out(log);
    for (int i = 0; i < 1000; ++i) out << "not,a,row\n";
  }
  SimProcess sim({"--replay", log.string()});
  ASSERT_TRUE(sim.Started());
  EXPECT_EQ(sim.Wait(), 2);
  const std::string errors = sim.Errors();
  EXPECT_NE(errors.find(log.string() + ":10: skipped"), std::string::npos) << errors;
  EXPECT_EQ(errors.find(log.string() + ":12:"), std::string::npos) << errors;
  EXPECT_NE(errors.find(log.string() + ":11: one malformed line too many"), std::string::npos)
      << errors;
}

// Loading from a FIFO that no one writes waits; Ctrl-C or SIGTERM still ends it at once.
TEST_F(SimCommand, AStopSignalEndsAReplayThatIsStillLoading) {
  for (int signal_number : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(strsignal(signal_number));
    const fs::path fifo = dir_ / "nobody-writes";
    // The second round finds the FIFO of the first, and mkfifo() fails on a name that exists.
    fs::remove(fifo);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    SimProcess sim({"--replay", fifo.string()});
    ASSERT_TRUE(sim.Started());
    std::this_thread::sleep_for(300ms);  // it waits in the opening now
    sim.Signal(signal_number);
    // The result is not checked, as both an exit and a death by the signal will do. Only a timeout
    // leaves Started() true.
    sim.Wait();
    EXPECT_FALSE(sim.Started()) << "it ran on after the signal";
  }
}

TEST_F(SimCommand, HelpNamesEveryOption) {
  SimProcess help({"--help"});
  ASSERT_TRUE(help.Started());
  EXPECT_EQ(help.Wait(), 0);
  const std::string usage = help.RestOfOutput();
  for (const char* option : {"--rate", "--seed", "--replay FILE", "--speed FACTOR", "--loop",
                             "--now", "--quiet", "--link PATH", "--help", "--version"}) {
    EXPECT_NE(usage.find(option), std::string::npos) << option;
  }
}

TEST_F(SimCommand, ARefusedLinkEndsItWithoutTouchingTheFile) {
  const fs::path file = dir_ / "com2";
  { std::ofstream(file) << "keep me"; }
  SimProcess refused({"--link", file.string()});
  ASSERT_TRUE(refused.Started());
  // A refused link gives 1, unlike the 2 for wrong options or a file that cannot be replayed.
  EXPECT_EQ(refused.Wait(), 1);
  EXPECT_TRUE(fs::is_regular_file(file));
}

TEST_F(SimCommand, ReplaysTheGoodLinesOfALogAndNamesTheBadOnes) {
  const fs::path log = dir_ / "session.csv";
  {
    std::ofstream(log) << "time,sonar,infrared,pulse,servo\n"
                          "2026-12-23T16:05:09.123+01:00,308,7,100,50\n"
                          "2026-12-23T16:05:09.127+01:00,300,8,101,50\n"
                          "2026-12-23T16:05:09.131+01:00,70000,8,101,50\n"
                          "2026-12-23T16:05:09.135+01:00,16,x,102,51\n"
                          "2026-12-23T16:05:09.139+01:00,16,9\n"
                          "2026-12-23T16:05:09.143+01:00,266,0,7,52\n";
  }
  SimProcess sim({"--replay", log.string()});
  ASSERT_TRUE(sim.Started());
  const std::optional<std::string> device = sim.Line();
  ASSERT_TRUE(device.has_value());
  SlaveLine line(*device);
  ASSERT_TRUE(line.IsOpen());
  EXPECT_TRUE(line.ReadFor(200ms).empty()) << "the replay waits for the first servo byte";
  ASSERT_TRUE(line.Write({50}));

  std::vector<std::uint8_t> bytes;
  const Clock::time_point end = Clock::now() + 10s;
  // The frames come 4 ms or more apart, so pieces are gathered until the 12 bytes of three frames
  // are there.
  while (bytes.size() < 12 && Clock::now() < end) {
    const auto more = line.ReadFor(20ms);
    bytes.insert(bytes.end(), more.begin(), more.end());
  }
  EXPECT_EQ(WholeFrames(bytes), (std::vector<TelemetryFrame>{TelemetryFrame::Make(308, 7, 100),
                                                             TelemetryFrame::Make(300, 8, 101),
                                                             TelemetryFrame::Make(266, 0, 7)}));
  std::vector<std::string> output;
  // Other lines, such as the report of the servo byte, come before the finish; the count keeps
  // this loop from running on without end.
  for (auto l = sim.Line(); l && output.size() < 10; l = sim.Line()) {
    output.push_back(*l);
    if (l->rfind("replay finished", 0) == 0) break;
  }
  EXPECT_NE(std::find(output.begin(), output.end(), "replay finished after 3 frames"),
            output.end());
  // The program stays up after the replay until it is told to stop, and skipped lines alone do not
  // spoil its exit code.
  EXPECT_EQ(sim.StopWith(SIGTERM), 0);

  const std::string errors = sim.Errors();
  for (const char* bad :
       {":4: skipped, sonar", ":5: skipped, infrared", ":6: skipped, not the five"}) {
    EXPECT_NE(errors.find(log.string() + bad), std::string::npos) << bad << " in:\n" << errors;
  }
  for (const char* good : {":2:", ":3:", ":7:"}) {
    EXPECT_EQ(errors.find(log.string() + good), std::string::npos) << good << " in:\n" << errors;
  }
}

namespace {

// The replay's line, opened as the panel opens it, with the servo byte that starts the replay;
// null if that fails.
std::unique_ptr<SlaveLine> StartReplay(SimProcess& sim) {
  const std::optional<std::string> device = sim.Line();
  if (!device) return nullptr;
  auto line = std::make_unique<SlaveLine>(*device);
  // The device must be open before the byte is written, so the first frame finds its reader in
  // place.
  if (!line->IsOpen() || !line->Write({50})) return nullptr;
  return line;
}

// Opens the FIFO's writing end once the reader has opened the other.
int OpenFifoForWriting(const fs::path& fifo) {
  const Clock::time_point end = Clock::now() + 20s;
  for (;;) {
    // A non-blocking open for writing fails with ENXIO while nobody has the FIFO open for reading.
    // That is the one error worth trying again; any other is returned at once as -1. The caller
    // closes the descriptor.
    const int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0 || errno != ENXIO || Clock::now() > end) return fd;
    std::this_thread::sleep_for(10ms);
  }
}

// Takes seconds after 15:00, so 75 gives 15:01:15.000. The hour does not move, which limits it to
// 3599.
std::string Row(int second, unsigned sonar, unsigned infrared, unsigned pulse) {
  char row[80];
  std::snprintf(row, sizeof row, "2026-12-23T15:%02d:%02d.000Z,%u,%u,%u,50\n", second / 60,
                second % 60, sonar, infrared, pulse);
  return row;
}

}  // namespace

// Every row of a log goes out with its own bytes, at its own time. A thousand rows 1 ms apart
// use every value of each field.
TEST_F(SimCommand, AReplayIsExactInTheBytesAndTimeOfEveryRow) {
  const fs::path log = dir_ / "session.csv";
  std::vector<TelemetryFrame> frames;
  {
    std::ofstream out(log);
    out << "time,sonar,infrared,pulse,servo\n";
    for (unsigned i = 0; i < 1000; ++i) {
      // Sonar climbs from 0 to 65535 in steps of 65 or 66. The two single bytes run in opposite
      // directions, so their sum is always 255 and a swap of the two would show.
      frames.push_back(TelemetryFrame::Make(static_cast<std::uint16_t>(i * 65535 / 999),
                                            static_cast<std::uint8_t>(i % 256),
                                            static_cast<std::uint8_t>(255 - i % 256)));
      char row[80];
      // With 1000 rows the seconds stay at 00 and the milliseconds run from 000 to 999.
      std::snprintf(row, sizeof row, "2026-12-23T15:00:%02u.%03u+00:00,%u,%u,%u,%u\n", i / 1000,
                    i % 1000, frames.back().Sonar(), frames.back().infrared_distance,
                    frames.back().infrared_pulse, i % 101);
      out << row;
    }
    out << Row(2, 1, 2, 3);  // a second after the last
  }
  frames.push_back(TelemetryFrame::Make(1, 2, 3));
  SimProcess sim({"--replay", log.string()});
  ASSERT_TRUE(sim.Started());
  // Taken before the servo byte goes out, so starting up can only lengthen the measured times,
  // never shorten them.
  const Clock::time_point start = Clock::now();
  const auto line = StartReplay(sim);
  ASSERT_TRUE(line);
  const auto first = line->ReadBytes(1000 * TelemetryFrame::kSize);
  const Clock::duration first_took = Clock::now() - start;
  const auto last = line->ReadBytes(TelemetryFrame::kSize);
  const Clock::duration all_took = Clock::now() - start;
  std::vector<std::uint8_t> bytes = first;
  bytes.insert(bytes.end(), last.begin(), last.end());
  EXPECT_EQ(WholeFrames(bytes), frames);
  // The thousandth row lies 999 ms after the first.
  EXPECT_GE(first_took, 999ms);
  // The last row is due 2 s after the first; 100 ms are left as slack.
  EXPECT_GE(all_took, 1900ms) << "the last row came early";
  EXPECT_EQ(sim.StopWith(SIGTERM), 0);
}

// A FIFO is played as its rows come; a stop signal ends the replay while it waits for the next
// row, and while it waits for a row's time.
TEST_F(SimCommand, AReplayReadsItsFileAsItPlaysAndStopsWhileItWaits) {
  const fs::path fifo = dir_ / "log";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  SimProcess from_fifo({"--replay", fifo.string()});
  ASSERT_TRUE(from_fifo.Started());
  const int writer = OpenFifoForWriting(fifo);
  ASSERT_GE(writer, 0) << std::strerror(errno);
  const auto write_text = [&](const std::string& text) {
    return write(writer, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  };
  // A first row has to be there before StartReplay() waits for the device path: a log without
  // frames is refused with nothing on standard output, so the path is told only once a frame has
  // been found.
  ASSERT_TRUE(write_text("time,sonar,infrared,pulse,servo\n" + Row(0, 308, 7, 100)));
  const auto line = StartReplay(from_fifo);
  ASSERT_TRUE(line);
  EXPECT_EQ(WholeFrames(line->ReadBytes(4)), (std::vector{TelemetryFrame::Make(308, 7, 100)}));
  for (std::uint8_t i = 1; i <= 3; ++i) {
    // These rows bear the same time as the first, so they are due at once and only the reading can
    // hold them back.
    ASSERT_TRUE(write_text(Row(0, 300u + i, i, i)));
    EXPECT_EQ(WholeFrames(line->ReadBytes(4)),
              (std::vector{TelemetryFrame::Make(static_cast<std::uint16_t>(300 + i), i, i)}))
        << "row " << i << " went out as it came";
  }
  std::this_thread::sleep_for(200ms);  // it waits for the next row now
  // The writing end is still open here, so no end of file can have ended the program; it must have
  // been the signal.
  EXPECT_EQ(from_fifo.StopWith(SIGTERM), 0) << "it did not end while it waited for a row";
  close(writer);

  const fs::path paused = dir_ / "paused.csv";
  // The unnamed stream is closed at the end of this statement, so the file is complete before the
  // program reads it.
  std::ofstream(paused) << "time,sonar,infrared,pulse,servo\n"
                        << Row(0, 1, 2, 3) << "2026-12-23T16:00:00.000Z,4,5,6,50\n";
  for (const int signal_number : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(strsignal(signal_number));
    SimProcess waiting({"--replay", paused.string()});
    ASSERT_TRUE(waiting.Started());
    const auto paused_line = StartReplay(waiting);
    ASSERT_TRUE(paused_line);
    EXPECT_EQ(WholeFrames(paused_line->ReadBytes(4)), (std::vector{TelemetryFrame::Make(1, 2, 3)}));
    std::this_thread::sleep_for(200ms);  // an hour to wait for the second row
    EXPECT_EQ(waiting.StopWith(signal_number, 5s), 0) << "it did not end while it waited an hour";
    EXPECT_NE(waiting.Errors().find(paused.string() +
                                    ":3: comes 3600 s after the line before; the replay waits too"),
              std::string::npos);
  }
}

// A file that turns out not to be a log after it began to play: what came before has gone out,
// the replay stops at the line that showed it, and the program ends with 2 as for a file refused
// at the start.
TEST_F(SimCommand, AReplayStopsWhereTheFileTurnsOutNoLog) {
  const fs::path log = dir_ / "turns-bad.csv";
  {
    std::ofstream out(log);
    out << "time,sonar,infrared,pulse,servo\n" << Row(0, 10, 1, 1) << Row(0, 11, 1, 1);
    for (int i = 0; i < 20; ++i) out << "not,a,row\n";
    out << Row(1, 12, 1, 1);
  }
  SimProcess sim({"--replay", log.string()});
  ASSERT_TRUE(sim.Started());
  const auto line = StartReplay(sim);
  ASSERT_TRUE(line);
  // Room for three frames is asked for, so a third one that should not come would be caught within
  // the 3 s.
  EXPECT_EQ(WholeFrames(line->ReadBytes(12, 3s)),
            (std::vector{TelemetryFrame::Make(10, 1, 1), TelemetryFrame::Make(11, 1, 1)}));
  std::optional<std::string> said;
  // Passes over other output, such as the servo report, and also ends if no line comes.
  for (said = sim.Line(); said && said->rfind("replay finished", 0) != 0; said = sim.Line()) {
  }
  EXPECT_EQ(said, "replay finished after 2 frames");
  // The finished replay keeps the program running until the signal; the exit code then still tells
  // of the bad file.
  EXPECT_EQ(sim.StopWith(SIGTERM), 2);
  const std::string errors = sim.Errors();
  EXPECT_NE(errors.find(log.string() + ":13: skipped, not the five fields"), std::string::npos)
      << errors;
  EXPECT_NE(errors.find(log.string() + ":14: one malformed line too many (not the five fields " +
                        "time,sonar,infrared,pulse,servo); the replay stops here"),
            std::string::npos)
      << errors;
}

// A loop reads the file again from its start, which a pipe cannot.
TEST_F(SimCommand, ALoopOverAPipeIsRefused) {
  const fs::path errors = dir_ / "errors.txt";
  // The doubled backslashes reach printf as \n. A pipeline's status is that of its last command,
  // here timeout, which passes on the program's own code, or gives 124 if it had to end it.
  const std::string command = std::string("printf 'time,sonar,infrared,pulse,servo\\n") +
                              "2026-12-23T15:00:00Z,1,2,3,4\\n' | timeout 20 " +
                              SERVO_BOARD_SIM_PATH + " --replay /dev/stdin --loop 2>" +
                              errors.string() + " >/dev/null";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 2);
  std::ifstream in(errors);
  const std::string said{std::istreambuf_iterator<char>(in), {}};
  EXPECT_EQ(said,
            "servo-board-sim: --loop needs a file that can be read again, and /dev/stdin is a "
            "pipe\n");
}

// Standard output is where the device's path is told: a board that cannot tell it fails at once
// and says why, rather than streaming to no one; --help and --version that are lost fail too.
TEST_F(SimCommand, OutputThatCannotBeWrittenFailsClearly) {
  // The shell's ">&-" starts the program with its standard output closed, while /dev/full accepts
  // the opening and fails each write as a full disk would.
  const struct {
    const char* what;
    const char* options;
    const char* redirect;
    const char* says;
  } cases[] = {
      {"stdout closed", "", ">&-", "standard output is closed"},
      {"stdout full", "", ">/dev/full", "cannot write the device path"},
      {"--help into a full disk", "--help", ">/dev/full", "cannot write to standard output"},
      {"--version into a full disk", "--version", ">/dev/full", "cannot write to standard output"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path errors = dir_ / "errors.txt";
    // Run through a shell for its redirections, with the error text sent to a file that stays
    // readable whatever becomes of standard output.
    const std::string command = std::string("timeout 20 ") + SERVO_BOARD_SIM_PATH + " " +
                                c.options + " " + c.redirect + " 2>" + errors.string();
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1) << "124: it ran on until timeout killed it";
    std::ifstream in(errors);
    const std::string said{std::istreambuf_iterator<char>(in), {}};
    EXPECT_NE(said.find(std::string("servo-board-sim: ") + c.says), std::string::npos) << said;
  }
}

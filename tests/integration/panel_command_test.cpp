/*
 * Runs the built panel and demo programs as child processes and checks what a user or a script
 * sees of them: exit code, standard output, standard error and the files they leave. RunProgram
 * does the work for every test: it builds the arguments and environment, sends both outputs to
 * files in the test's folder, waits by polling and hands back an Outcome. A test can also pass it
 * a condition and a signal to stop a program midway. Each test has a temporary folder of its own,
 * which also stands in for the user's configuration folder.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// The defaults are also the result when the program cannot be started at all: -1 and two empty
// texts.
struct Outcome {
  int exit_code = -1;  // -1: killed, or did not end in time
  std::string output;
  std::string errors;
};

// A file that does not exist or cannot be opened gives an empty string, so a condition may poll a
// log before the program has created it.
std::string Contents(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Runs a program of ours to its end, or until `limit`, then kills it; once `stop_when` holds, it
// is sent `stop_signal` and given a while to end by itself. `environment` entries
// ("NAME=value") replace those of ours; "NAME=" alone removes one.
Outcome RunProgram(const std::string& program, std::vector<std::string> args, const fs::path& dir,
                   std::vector<std::string> environment = {}, Clock::duration limit = 60s,
                   const std::function<bool(const Outcome&)>& stop_when = nullptr,
                   int stop_signal = SIGKILL) {
  // The program's path doubles as its own first argument, as is the custom. It is also the path to
  // start, and posix_spawn does not search PATH, so it must lead to the file itself.
  args.insert(args.begin(), program);
  std::vector<char*> argv;
  // These pointers lead into the strings of args, which must therefore stay unchanged until the
  // program has been started.
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env;
  for (const std::string& mine : environment) {
    // An entry such as "DISPLAY=" is not passed on, yet it still matches our own variable below
    // and so keeps that one out too. An entry must not be empty, since its last character is read
    // here.
    if (mine.back() != '=') env.push_back(mine);
  }
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry(*e);
    // The name keeps its equals sign so that only whole names match: "DISPLAY=:0" gives
    // "DISPLAY=", which an entry for DISPLAY_NUMBER would not start with.
    const std::string name = entry.substr(0, entry.find('=') + 1);
    bool replaced = false;
    for (const std::string& mine : environment) replaced |= mine.rfind(name, 0) == 0;
    if (!replaced) env.push_back(entry);
  }
  std::vector<char*> envp;
  // Taken only once env is complete, because adding a string may move the others and leave earlier
  // pointers dangling.
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  // Files rather than pipes: the program can never block on a full pipe, and stop_when can read
  // the output so far at each round. Every run truncates them, so they hold the latest run only.
  const fs::path out = dir / "stdout";
  const fs::path err = dir / "stderr";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = -1;
  Outcome outcome;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) return outcome;
  posix_spawn_file_actions_destroy(&actions);
  const Clock::time_point end = Clock::now() + limit;
  int status = 0;
  bool ended = false;
  // Asks for the program's end before looking at the clock. WNOHANG makes waitpid return 0 at once
  // while the program still runs. A return equal to pid has also reaped it, after which the pid
  // must not be waited for or signalled again, and ended records that.
  while (!(ended = waitpid(pid, &status, WNOHANG) == pid) && Clock::now() < end) {
    // The condition sees an exit code of -1, since there is none yet, with both texts read afresh.
    if (stop_when && stop_when({-1, Contents(out), Contents(err)})) {
      // Told to stop: with a signal of the caller's choice, then given time to end by itself.
      kill(pid, stop_signal);
      const Clock::time_point grace = Clock::now() + 30s;
      while (!(ended = waitpid(pid, &status, WNOHANG) == pid) && Clock::now() < grace) {
        std::this_thread::sleep_for(20ms);
      }
      // Leaves the outer loop whether or not the program ended in its grace time; ended tells the
      // code below which it was.
      break;
    }
    std::this_thread::sleep_for(20ms);
  }
  // SIGKILL cannot be caught, so the blocking wait returns soon and no zombie is left behind. As
  // ended stays false, the exit code is -1 whatever status now says.
  if (!ended) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  // A program that a signal killed has no exit code and counts as -1, so a stop by the default
  // SIGKILL gives -1 as well. Only a program that handles its signal and exits can show another
  // value.
  outcome.exit_code = ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  outcome.output = Contents(out);
  outcome.errors = Contents(err);
  return outcome;
}

class PanelCommand : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the six X's in place, so it needs a writable string, and
    // dir_ is set only afterwards.
    std::string pattern = (fs::temp_directory_path() / "panel-command-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    fs::create_directory(dir_ / "config");
  }
  void TearDown() override { fs::remove_all(dir_); }

  // No display: a program that got as far as starting Qt would fail in a way of its own.
  std::vector<std::string> NoDisplay() const {
    // The first three names have no value and so are removed. The last keeps the user's own
    // settings from affecting a run.
    return {"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM=",
            "XDG_CONFIG_HOME=" + (dir_ / "config").string()};
  }

  fs::path dir_;
};

const std::string kPanelUsage = "Usage: servo-panel [OPTION]... [QT-OPTION]...\n";
const std::string kDemoUsage = "Usage: servo-panel-demo [OPTION]... [QT-OPTION]...\n";

}  // namespace

TEST_F(PanelCommand, OptionsMapToExitCodesAndOutput) {
  // The folder is missing, so opening the log must fail; the last line of this test checks that
  // the program did not create it.
  const std::string unwritable = (dir_ / "no-such-folder" / "log.csv").string();
  struct Case {
    std::string program;
    std::vector<std::string> args;
    int exit_code;
    std::string output_starts;  // stdout; empty: stdout must be empty
    std::string first_error;    // stderr's first line; empty: stderr must be empty
    std::string usage_follows;  // the usage that follows that line on stderr, if one does
  };
  const std::vector<Case> kCases = {
      {SERVO_PANEL_PATH, {"--help"}, 0, kPanelUsage, "", ""},
      {SERVO_PANEL_PATH, {"-h"}, 0, kPanelUsage, "", ""},
      {SERVO_PANEL_PATH, {"--version"}, 0, "servo-panel " SERVO_PANEL_VERSION "\n", "", ""},
      {SERVO_PANEL_PATH,
       {"-platform", "offscreen", "--version"},
       0,
       "servo-panel " SERVO_PANEL_VERSION "\n",
       "",
       ""},
      {SERVO_PANEL_PATH,
       {"--bogus"},
       2,
       "",
       "servo-panel: unrecognised option: --bogus",
       kPanelUsage},
      {SERVO_PANEL_PATH, {"-x"}, 2, "", "servo-panel: unrecognised option: -x", kPanelUsage},
      {SERVO_PANEL_PATH,
       {"--screenshot", "a.png"},
       2,
       "",
       "servo-panel: unrecognised option: --screenshot",
       kPanelUsage},
      {SERVO_PANEL_PATH, {"--log"}, 2, "", "servo-panel: missing argument for --log", kPanelUsage},
      {SERVO_PANEL_PATH, {"--log="}, 2, "", "servo-panel: --log wants a file", kPanelUsage},
      {SERVO_PANEL_PATH,
       {"--help=yes"},
       2,
       "",
       "servo-panel: --help takes no argument",
       kPanelUsage},
      {SERVO_PANEL_PATH,
       {"-style"},
       2,
       "",
       "servo-panel: missing argument for -style",
       kPanelUsage},
      {SERVO_PANEL_PATH,
       {"/dev/ttyUSB0"},
       2,
       "",
       "servo-panel: unexpected argument: /dev/ttyUSB0",
       kPanelUsage},
      {SERVO_PANEL_PATH,
       {"--log", unwritable},
       2,
       "",
       "servo-panel: cannot write the log " + unwritable + ": No such file or directory",
       ""},
      {SERVO_PANEL_PATH,
       {"--log", "/dev/full"},
       2,
       "",
       "servo-panel: cannot write the log /dev/full: No space left on device",
       ""},
      {SERVO_PANEL_DEMO_PATH, {"--help"}, 0, kDemoUsage, "", ""},
      {SERVO_PANEL_DEMO_PATH,
       {"--version"},
       0,
       "servo-panel-demo (servo-panel) " SERVO_PANEL_VERSION "\n",
       "",
       ""},
      {SERVO_PANEL_DEMO_PATH,
       {"--screenshot"},
       2,
       "",
       "servo-panel-demo: missing argument for --screenshot",
       kDemoUsage},
  };
  for (const Case& c : kCases) {
    // Names the failing case by program and first argument, so every case needs at least one
    // argument.
    SCOPED_TRACE(fs::path(c.program).filename().string() + " " + c.args.front());
    const Outcome outcome = RunProgram(c.program, c.args, dir_, NoDisplay());
    EXPECT_EQ(outcome.exit_code, c.exit_code) << outcome.errors;
    if (c.output_starts.empty()) {
      EXPECT_EQ(outcome.output, "");
    } else {
      // Compares only the start, because the help text goes on after its usage line.
      EXPECT_EQ(outcome.output.rfind(c.output_starts, 0), 0u) << outcome.output;
    }
    if (c.first_error.empty()) {
      EXPECT_EQ(outcome.errors, "");
      continue;
    }
    // If there is no newline, the whole text counts as the first line and the rest is empty.
    const std::size_t newline = outcome.errors.find('\n');
    EXPECT_EQ(outcome.errors.substr(0, newline), c.first_error);
    const std::string rest = newline == std::string::npos ? "" : outcome.errors.substr(newline + 1);
    if (c.usage_follows.empty()) {
      EXPECT_EQ(rest, "");
    } else {
      EXPECT_EQ(rest.rfind(c.usage_follows, 0), 0u) << rest;
    }
  }
  EXPECT_FALSE(fs::exists(dir_ / "no-such-folder"));
}

TEST_F(PanelCommand, HelpNamesEveryOption) {
  const std::string panel = RunProgram(SERVO_PANEL_PATH, {"--help"}, dir_, NoDisplay()).output;
  for (const char* option : {"--log FILE", "--help", "--version", "-platform", "-style"}) {
    EXPECT_NE(panel.find(option), std::string::npos) << option;
  }
  const std::string demo = RunProgram(SERVO_PANEL_DEMO_PATH, {"--help"}, dir_, NoDisplay()).output;
  for (const char* option : {"--log FILE", "--screenshot FILE", "--help", "--version"}) {
    EXPECT_NE(demo.find(option), std::string::npos) << option;
  }
}

TEST_F(PanelCommand, QtsOwnOptionsReachQt) {
  // An unknown platform is Qt's to refuse, and it names it.
  const Outcome platform =
      RunProgram(SERVO_PANEL_PATH, {"-platform", "nosuchplatform"}, dir_, NoDisplay());
  // Being killed by a signal, as after an abort, counts as -1 and is accepted here too.
  EXPECT_NE(platform.exit_code, 0);
  EXPECT_NE(platform.errors.find("nosuchplatform"), std::string::npos) << platform.errors;
  // An unknown style is Qt's to warn about; the panel starts all the same.
  const Outcome style = RunProgram(
      SERVO_PANEL_PATH, {"-platform", "offscreen", "-style", "nosuchstyle"}, dir_, NoDisplay(), 30s,
      [](const Outcome& o) { return o.errors.find("nosuchstyle") != std::string::npos; });
  // The exit code is not checked: the panel would run on, so it is killed as soon as the warning
  // appears, or after 30 seconds without one.
  EXPECT_NE(style.errors.find("nosuchstyle"), std::string::npos) << style.errors;
  EXPECT_EQ(style.errors.find("unrecognised"), std::string::npos) << style.errors;
}

// The log goes to standard output, what the demo says to stderr: nothing else in the rows.
TEST_F(PanelCommand, TheDemoSweepsAndSavesWhenOffscreenIsAlreadySet) {
  const fs::path runtime = dir_ / "runtime";
  fs::create_directory(runtime);
  // The XDG rules want a runtime folder that only its owner can access. With no file named on the
  // command line, the picture is expected there.
  fs::permissions(runtime, fs::perms::owner_all);
  const Outcome outcome =
      RunProgram(SERVO_PANEL_DEMO_PATH, {"--log", "-"}, dir_,
                 {"QT_QPA_PLATFORM=offscreen", "XDG_RUNTIME_DIR=" + runtime.string(),
                  "XDG_CONFIG_HOME=" + (dir_ / "config").string()});
  ASSERT_EQ(outcome.exit_code, 0) << outcome.errors;
  const fs::path picture = runtime / "servo-panel-demo.png";
  EXPECT_NE(outcome.errors.find("screenshot: " + picture.string() + "\n"), std::string::npos)
      << outcome.errors;
  // Nobody can move SERVO in a window nobody sees.
  EXPECT_NE(outcome.errors.find("; SERVO is swept for a screenshot.\n"), std::string::npos)
      << outcome.errors;
  EXPECT_EQ(outcome.errors.find("move SERVO"), std::string::npos) << outcome.errors;
  ASSERT_TRUE(fs::exists(picture));
  // A PNG file begins with one non-text byte, and the three letters follow it.
  EXPECT_EQ(Contents(picture).substr(1, 3), "PNG");
  // The sweep's frames are in the log, the servo column following the sweep.
  std::istringstream in(outcome.output);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "time,sonar,infrared,pulse,servo");
  std::size_t rows = 0;
  // Both start at the far end of the scale, so a log without rows fails the checks below instead
  // of passing them.
  int lowest = 100;
  int highest = 0;
  while (std::getline(in, line)) {
    // Four commas make the five columns of the header; a stray message of the demo's in standard
    // output would fail here.
    ASSERT_EQ(std::count(line.begin(), line.end(), ','), 4) << "not a row: " << line;
    const int servo = std::stoi(line.substr(line.rfind(',') + 1));
    lowest = std::min(lowest, servo);
    highest = std::max(highest, servo);
    ++rows;
  }
  EXPECT_GT(rows, 100u);
  EXPECT_GE(highest, 90);
  EXPECT_LE(lowest, 30);
}

TEST_F(PanelCommand, TheDemoFailsLoudlyWhenItCannotSaveThePicture) {
  const std::string unwritable = (dir_ / "no-such-folder" / "shot.png").string();
  const Outcome outcome =
      RunProgram(SERVO_PANEL_DEMO_PATH, {"--screenshot", unwritable}, dir_,
                 {"QT_QPA_PLATFORM=offscreen", "XDG_CONFIG_HOME=" + (dir_ / "config").string()});
  // The bad options and logs above end with 2; a failure to save the picture ends with 1.
  EXPECT_EQ(outcome.exit_code, 1);
  EXPECT_NE(outcome.errors.find("servo-panel-demo: cannot save the screenshot to " + unwritable),
            std::string::npos)
      << outcome.errors;
  // The line that reports a saved picture must not appear; the error message has no colon after
  // the word, so it does not match.
  EXPECT_EQ(outcome.errors.find("screenshot: "), std::string::npos) << outcome.errors;
}

TEST_F(PanelCommand, ASignalEndsTheRunWithTheLogWrittenOutWhole) {
  for (const int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal_number));
    // Each signal gets a file of its own, so the rows of an earlier run cannot meet the condition
    // too soon.
    const fs::path log = dir_ / ("signal-" + std::to_string(signal_number) + ".csv");
    const std::vector<std::string> environment = {"QT_QPA_PLATFORM=offscreen",
                                                  "XDG_RUNTIME_DIR=" + dir_.string(),
                                                  "XDG_CONFIG_HOME=" + (dir_ / "config").string()};
    // The demo sweeps SERVO for some seconds; the signal comes while frames still arrive.
    std::size_t rows_before = 0;
    const Outcome outcome = RunProgram(
        SERVO_PANEL_DEMO_PATH, {"--log", log.string()}, dir_, environment, 60s,
        [&](const Outcome&) {
          const std::string text = Contents(log);
          rows_before = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
          // The newlines include the header's, so the signal is sent once at least 20 rows can be
          // read from the file. The count is kept for the comparison after the end.
          return rows_before > 20;
        },
        signal_number);
    // Dying of the signal would give -1, so 0 shows that the demo caught it and ended in its own
    // way.
    EXPECT_EQ(outcome.exit_code, 0) << outcome.errors;
    const std::string text = Contents(log);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n') << "the last row is whole";
    const auto rows = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
    // Rows already in the file must survive the end; more may have been written since the count.
    EXPECT_GE(rows, rows_before);
    EXPECT_EQ(text.rfind("time,sonar,infrared,pulse,servo\n", 0), 0u);
  }
}

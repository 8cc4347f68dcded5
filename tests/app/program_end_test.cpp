#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "tests/serial/pty_pair.h"
#include "tests/view/own_x_server.h"

// The real servo-panel on a real X server (Xvfb, no window manager), COM 2 on a pseudo-terminal
// that plays the board: every way the program can be ended from outside ends it with the port
// closed and its lock file gone.

using namespace std::chrono_literals;

namespace {

// What a command prints, once it has finished.
QString RunCommand(const QProcessEnvironment& environment, const QString& program,
                   const QStringList& arguments) {
  QProcess command;
  command.setProcessEnvironment(environment);
  command.start(program, arguments);
  if (!command.waitForFinished(30000)) return {};
  return QString::fromLocal8Bit(command.readAllStandardOutput()).trimmed();
}

// The lock file QSerialPort keeps for a device, wherever it put it; empty when there is none.
std::string LockFileOf(const std::string& device) {
  std::string name = device.substr(std::string("/dev/").size());
  for (char& c : name)
    if (c == '/') c = '_';
  const std::string folders[] = {
      "/var/lock", "/run/lock",
      QStandardPaths::writableLocation(QStandardPaths::TempLocation).toStdString()};
  for (const std::string& folder : folders) {
    const std::string path = folder + "/LCK.." + name;
    if (std::filesystem::exists(path)) return path;
  }
  return {};
}

// A terminal for the program to run in, as a shell would start it there.
struct ControllingTerminal {
  ControllingTerminal() {
    // Not inherited: the terminal hangs up only once no one holds its master.
    master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ::grantpt(master);
    ::unlockpt(master);
    slave_path = ::ptsname(master);
  }
  ~ControllingTerminal() { HangUp(); }
  void HangUp() {
    if (master >= 0) ::close(master);
    master = -1;
  }
  int master = -1;
  std::string slave_path;
};

class ProgramEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    const QString xvfb = QStandardPaths::findExecutable("Xvfb");
    if (xvfb.isEmpty()) GTEST_SKIP() << "Xvfb is not installed";
    if (QStandardPaths::findExecutable("xdotool").isEmpty())
      GTEST_SKIP() << "xdotool is not installed";
    const QString number = StartOwnXServer(server_, xvfb, "1024x768x24");
    ASSERT_FALSE(number.isEmpty()) << "Xvfb gave no display number";
    ASSERT_TRUE(config_.isValid());
    ASSERT_TRUE(QDir(config_.path()).mkpath("servo-panel"));
    ASSERT_TRUE(QFile::link(QString::fromStdString(board_.SlavePath()),
                            config_.filePath("servo-panel/com2")));
    environment_ = QProcessEnvironment::systemEnvironment();
    environment_.insert("DISPLAY", ":" + number);
    environment_.insert("QT_QPA_PLATFORM", "xcb");
    environment_.insert("XDG_CONFIG_HOME", config_.path());
    environment_.remove("QT_SCALE_FACTOR");
  }

  void StartPanel(const ControllingTerminal* terminal = nullptr, const QStringList& arguments = {},
                  const QString& output = {}) {
    QProcess& panel = panel_.process;
    panel.setProcessEnvironment(environment_);
    if (arguments.isEmpty()) panel.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    panel.setStandardOutputFile(output);  // empty: the test's own
    if (terminal != nullptr) {
      panel.setStandardOutputFile(QProcess::nullDevice());
      const std::string path = terminal->slave_path;
      panel.setChildProcessModifier([path] {
        ::setsid();
        const int tty = ::open(path.c_str(), O_RDWR);
        ::ioctl(tty, TIOCSCTTY, 0);
        ::dup2(tty, STDIN_FILENO);
      });
    }
    panel.start(SERVO_PANEL_PROGRAM, arguments);
    ASSERT_TRUE(panel.waitForStarted(10000));
    window_ = RunCommand(environment_, "xdotool",
                         {"search", "--sync", "--pid", QString::number(panel.processId())})
                  .section('\n', 0, 0);
    ASSERT_FALSE(window_.isEmpty()) << "no window came up";
  }

  // The first servo move opens COM 2 and sends the position.
  void OpenThePort() {
    RunCommand(environment_, "xdotool", {"windowfocus", "--sync", window_, "key", "Right"});
    ASSERT_EQ(board_.Read(1, 20s), "\x33");
    ASSERT_FALSE(LockFileOf(board_.SlavePath()).empty()) << "the open port has a lock file";
  }

  // The exit code, once the program has ended.
  int Ended() {
    QProcess& panel = panel_.process;
    EXPECT_TRUE(panel.state() == QProcess::NotRunning || panel.waitForFinished(20000))
        << "the program ran on";
    EXPECT_EQ(panel.exitStatus(), QProcess::NormalExit) << "killed by a signal";
    return panel.exitCode();
  }

  void ExpectThePortLetGo() {
    EXPECT_EQ(LockFileOf(board_.SlavePath()), "") << "lock file left behind";
    EXPECT_EQ(board_.ReadFor(100ms), "") << "no byte after the end";
    // Another opener gets the port at once.
    const int fd = ::open(board_.SlavePath().c_str(), O_RDWR | O_NOCTTY);
    EXPECT_GE(fd, 0);
    if (fd >= 0) ::close(fd);
  }

  void Signal(int signal) { ::kill(static_cast<pid_t>(panel_.process.processId()), signal); }

  Process server_;
  Process panel_;
  QTemporaryDir config_;
  PtyPair board_;
  QProcessEnvironment environment_;
  QString window_;
};

}  // namespace

TEST_F(ProgramEnd, EachEndSignalEndsItAsQuitDoesWithThePortClosedAndItsLockGone) {
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(::strsignal(signal));
    StartPanel();
    OpenThePort();
    Signal(signal);
    EXPECT_EQ(Ended(), 0);
    ExpectThePortLetGo();
  }
}

TEST_F(ProgramEnd, ASignalBeforeThePortWasEverOpenedEndsItJustTheSame) {
  StartPanel();
  Signal(SIGTERM);
  EXPECT_EQ(Ended(), 0);
}

TEST_F(ProgramEnd, CtrlCAndTheTerminalHangingUpEndItCleanly) {
  {
    ControllingTerminal terminal;
    StartPanel(&terminal);
    OpenThePort();
    ASSERT_EQ(::write(terminal.master, "\x03", 1), 1);  // Ctrl-C typed in its terminal
    EXPECT_EQ(Ended(), 0);
    ExpectThePortLetGo();
  }
  ControllingTerminal terminal;
  StartPanel(&terminal);
  OpenThePort();
  terminal.HangUp();  // the terminal window closed, or the ssh session gone
  EXPECT_EQ(Ended(), 0);
  ExpectThePortLetGo();
}

TEST_F(ProgramEnd, TheWindowDestroyedFromOutsideEndsIt) {
  StartPanel();
  OpenThePort();
  RunCommand(environment_, "xdotool", {"windowclose", window_});
  EXPECT_EQ(Ended(), 0);
  ExpectThePortLetGo();
}

TEST_F(ProgramEnd, ALostDisplayConnectionLeavesNoLockFile) {
  if (QStandardPaths::findExecutable("xkill").isEmpty()) GTEST_SKIP() << "xkill is not installed";
  StartPanel();
  OpenThePort();
  RunCommand(environment_, "xkill", {"-id", window_});
  Ended();  // Qt itself ends the program, with its own exit code
  ExpectThePortLetGo();
}

TEST_F(ProgramEnd, ClosingFromTheTitleBarEndsItCleanly) {
  const QString openbox = QStandardPaths::findExecutable("openbox");
  if (openbox.isEmpty() || QStandardPaths::findExecutable("xprop").isEmpty())
    GTEST_SKIP() << "no window manager (openbox) to close the window with";
  Process manager;
  manager.process.setProcessEnvironment(environment_);
  manager.process.start(openbox, {"--sm-disable"});
  ASSERT_TRUE(manager.process.waitForStarted(10000));
  // xprop prints "NAME(TYPE)" and the value for a property that is set.
  const auto managed = [this](const QStringList& where, const char* property) {
    const QDeadlineTimer deadline(30000);
    while (!deadline.hasExpired()) {
      if (RunCommand(environment_, "xprop", where + QStringList{property})
              .contains(QString(property) + "("))
        return true;
      QThread::msleep(100);
    }
    return false;
  };
  ASSERT_TRUE(managed({"-root"}, "_NET_SUPPORTING_WM_CHECK")) << "openbox did not come up";
  StartPanel();
  ASSERT_TRUE(managed({"-id", window_}, "_NET_FRAME_EXTENTS")) << "openbox took no window";
  OpenThePort();
  // The window manager's close, as its title bar's button gives it: WM_DELETE_WINDOW.
  QProcess& panel = panel_.process;
  const QDeadlineTimer deadline(20000);
  while (panel.state() != QProcess::NotRunning && !deadline.hasExpired()) {
    RunCommand(environment_, "xdotool", {"windowactivate", "--sync", window_, "key", "alt+F4"});
    panel.waitForFinished(1000);
  }
  EXPECT_EQ(Ended(), 0);
  ExpectThePortLetGo();
}

// `servo-panel --log - | less` with no key pressed in less, or a FIFO whose reader stopped: the
// log's reader takes nothing, and yet every end comes at once; the rows it did not take are said.
TEST_F(ProgramEnd, ALogReaderThatTakesNothingHoldsUpNoEnd) {
  struct Case {
    const char* what;
    bool log_to_stdout;
    bool by_signal;
  };
  const Case kCases[] = {
      {"--log - into a stalled pipe, then SIGTERM", true, true},
      {"--log FIFO that is not read, then the window closed", false, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    QTemporaryDir dir;
    const QString fifo = dir.filePath("stalled");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // A reader that is there and never reads.
    const int reader = ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    if (c.log_to_stdout)
      StartPanel(nullptr, {"--log", "-"}, fifo);
    else
      StartPanel(nullptr, {"--log", fifo});
    ASSERT_NO_FATAL_FAILURE(OpenThePort());
    // Frames by the thousand, far more rows than the FIFO holds.
    std::string frames;
    for (int i = 0; i < 20'000; ++i) frames += std::string("\x34\x01\x07\x64", 4);
    board_.Write(frames);
    QThread::msleep(1500);  // shown, and the log's thread waiting on its reader

    QElapsedTimer ending;
    ending.start();
    if (c.by_signal)
      Signal(SIGTERM);
    else
      RunCommand(environment_, "xdotool", {"windowclose", window_});
    EXPECT_EQ(Ended(), 0);
    // Generous for a loaded machine; before, it waited for as long as the reader did.
    EXPECT_LT(ending.elapsed(), 10000);
    const QString errors = QString::fromLocal8Bit(panel_.process.readAllStandardError());
    EXPECT_TRUE(errors.contains("could not take the last")) << errors.toStdString();
    EXPECT_TRUE(errors.contains("its reader took nothing")) << errors.toStdString();
    ExpectThePortLetGo();
    ::close(reader);
  }
}

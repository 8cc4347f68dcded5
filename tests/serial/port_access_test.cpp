#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QSerialPort>
#include <QStandardPaths>
#include <optional>
#include <string>
#include <vector>

#include "platform/qt_serial/port_lock.h"
#include "tests/serial/serial_test_support.h"
#include "tests/serial/unprivileged_open.h"

namespace {

using std::chrono::milliseconds;

struct PortAccessOnPty : ::testing::Test, SerialOnPty {};

// A user id with no account and no groups: nothing on the system is its own.
constexpr const char* kThrowawayUser = "--reuid=65534";
constexpr const char* kThrowawayGroup = "--regid=65534";

// The message of opening `device` as COM 2 under the throwaway user, or why that could not
// be tried.
struct ChildOutcome {
  bool ran = false;
  std::string output;
  std::string why_not;
};

ChildOutcome OpenAsThrowawayUser(const std::string& device) {
  const QString setpriv = QStandardPaths::findExecutable("setpriv");
  if (setpriv.isEmpty()) return {false, {}, "setpriv is not installed"};
  QProcess child;
  child.start(setpriv, {kThrowawayUser, kThrowawayGroup, "--clear-groups", "--",
                        QCoreApplication::applicationFilePath(), kOpenAsChild,
                        QString::fromStdString(device)});
  if (!child.waitForFinished(20000)) return {false, {}, "the child did not finish"};
  const std::string output = child.readAllStandardOutput().toStdString();
  if (child.exitStatus() != QProcess::NormalExit || child.exitCode() > 1)
    return {false, {}, "the child could not run: " + child.readAllStandardError().toStdString()};
  return {true, output, {}};
}

}  // namespace

TEST_F(PortAccessOnPty, APortHeldByAnotherOpenerIsRefusedUntilItLetsGo) {
  QtSerialPort other(ports.Map());
  ConfigureAsAtStartUp(other);
  other.SetPortOpen(true);
  ASSERT_TRUE(other.PortOpen());

  try {
    MSComm1.SetPortOpen(true);
    ADD_FAILURE() << "a second opener got the port";
  } catch (const SerialPortError& refusal) {
    const std::string message = refusal.what();
    EXPECT_TRUE(Contains(message, "COM 2 (" + board.SlavePath() + "): held by another program"))
        << message;
    EXPECT_TRUE(Contains(message, "LCK..pts_")) << message;
  }
  EXPECT_FALSE(MSComm1.PortOpen());

  other.SetOutput("\x09");
  EXPECT_EQ(board.Read(1), "\x09") << "the holder keeps working";
  other.SetPortOpen(false);

  MSComm1.SetPortOpen(true);
  MSComm1.SetOutput("\x0a");
  EXPECT_EQ(board.Read(1), "\x0a");
  EXPECT_EQ(board.ReadFor(milliseconds(30)), "");
}

std::string FileText(const std::string& path) {
  QFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::ReadOnly)) return "(none)";
  return file.readAll().toStdString();
}

// Another serial program (a terminal such as picocom or minicom, or a Qt program) holds the port
// by a lock file that it wrote itself, in its own form. The panel keeps out, says who holds the
// port, and leaves the lock file as it was; once that program is gone, its stale lock goes and
// the panel takes the port with a lock of its own in the form the serial tools read.
TEST_F(PortAccessOnPty, LockFilesOfOtherProgramsInEitherFormAreHonoured) {
  const std::vector<std::string> folders = LockFolders();
  ASSERT_FALSE(folders.empty());
  const std::string lock = folders.front() + "/" + LockNames(board.SlavePath()).front();
  const struct {
    const char* form;
    const char* format;  // a printf format for the holder's pid
  } cases[] = {
      {"the serial tools' form", "%10d\\n"},
      {"Qt's form", "%d\\nminiterm\\nthe-host\\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.form);
    QProcess holder;
    holder.start("sleep", {"60"});
    ASSERT_TRUE(holder.waitForStarted(10000));
    const std::string pid = std::to_string(holder.processId());
    // Written by a process of its own, as the holder's terminal program would.
    ASSERT_EQ(QProcess::execute("sh", {"-c", QString("printf '%1' %2 > %3")
                                                 .arg(c.format, QString::fromStdString(pid),
                                                      QString::fromStdString(lock))}),
              0);
    const std::string written = FileText(lock);

    std::string message;
    try {
      MSComm1.SetPortOpen(true);
    } catch (const SerialPortError& refusal) {
      message = refusal.what();
    }
    EXPECT_FALSE(MSComm1.PortOpen()) << "opened over a live lock";
    EXPECT_TRUE(Contains(
        message, "held by another program: sleep (pid " + pid + ", lock file " + lock + ")"))
        << message;
    EXPECT_EQ(FileText(lock), written) << "the other program's lock was touched";

    holder.kill();  // gone without removing its lock: a stale one
    ASSERT_TRUE(holder.waitForFinished(10000));
    MSComm1.SetPortOpen(true);
    ASSERT_TRUE(MSComm1.PortOpen());
    char own[16];
    std::snprintf(own, sizeof own, "%10lld\n", static_cast<long long>(::getpid()));
    EXPECT_EQ(FileText(lock), own) << "ten digits, right-aligned, and a newline";
    MSComm1.SetOutput("\x07");
    EXPECT_EQ(board.Read(1), "\x07");
    MSComm1.SetPortOpen(false);
    EXPECT_EQ(FileText(lock), "(none)") << "the panel's own lock stays behind";
  }
}

TEST(LockFiles, BothFormsNameTheirPid) {
  const struct {
    std::string contents;
    std::optional<long> pid;
  } cases[] = {
      {"      4242\n", 4242},
      {"4242\n", 4242},
      {"4242\nminiterm\nthe-host\n1b2c\n", 4242},
      {std::string("\x92\x10\x00\x00", 4), 4242},  // four bytes, the oldest form
      {"", std::nullopt},
      {"    \n", std::nullopt},
      {"42x\n", std::nullopt},
      {"0000000000\n", std::nullopt},
      {"99999999999\n", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(LockFilePid(c.contents), c.pid) << c.contents;
}

TEST_F(PortAccessOnPty, ADeviceThisUserMayNotUseIsRefusedAsPermissionDenied) {
  std::string message;
  if (::geteuid() == 0) {
    // File modes do not stop root, so a child drops to a throwaway user first.
    const ChildOutcome child = OpenAsThrowawayUser(board.SlavePath());
    if (!child.ran) GTEST_SKIP() << "cannot try as an unprivileged user: " << child.why_not;
    message = child.output;
  } else {
    ASSERT_EQ(::chmod(board.SlavePath().c_str(), 0), 0);
    try {
      MSComm1.SetPortOpen(true);
    } catch (const SerialPortError& refusal) {
      message = refusal.what();
    }
    EXPECT_FALSE(MSComm1.PortOpen());
  }
  EXPECT_TRUE(Contains(message, "COM 2 (" + board.SlavePath() + "): permission denied")) << message;
  EXPECT_EQ(board.ReadFor(milliseconds(20)), "");
}

// The refusal names the group the device really belongs to, and tells the user to join it only
// where that group may read and write it.
TEST_F(PortAccessOnPty, ARefusalNamesTheDevicesOwnGroupAndDialoutOnlyWhenItIsDialout) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving the device to another group needs root";
  const struct {
    const char* group;
    mode_t mode;
    std::vector<std::string> says;
    std::vector<std::string> never;
  } cases[] = {
      {"dialout", 0660, {"group dialout", "usermod -aG dialout $USER"}, {"administrator"}},
      {"uucp", 0660, {"group uucp", "usermod -aG uucp $USER"}, {"dialout"}},
      {"tty", 0620, {"group tty, mode 0620", "administrator"}, {"dialout", "usermod"}},
      {"root", 0660, {"group root, mode 0660", "administrator"}, {"dialout", "usermod"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.group);
    const group* entry = ::getgrnam(c.group);
    if (entry == nullptr) continue;
    ASSERT_EQ(::chown(board.SlavePath().c_str(), 0, entry->gr_gid), 0);
    ASSERT_EQ(::chmod(board.SlavePath().c_str(), c.mode), 0);
    const ChildOutcome child = OpenAsThrowawayUser(board.SlavePath());
    if (!child.ran) GTEST_SKIP() << "cannot try as an unprivileged user: " << child.why_not;
    EXPECT_TRUE(Contains(child.output, "permission denied")) << child.output;
    for (const std::string& part : c.says)
      EXPECT_TRUE(Contains(child.output, part)) << child.output;
    for (const std::string& part : c.never)
      EXPECT_FALSE(Contains(child.output, part)) << child.output;
  }
}

// A pseudo-terminal's number is free again once the last descriptor of its slave closes, and
// QSerialPort takes its lock away only after that: a board started in that moment must not
// get a line that looks held by the program that just let it go. The test takes its stand-in
// for that lock while its pair still has the number, as that program would: other test runs
// beside this one can then never be handed the number unlocked and see it locked under them.
TEST(PseudoTerminalNumbers, ANumberStillLockedByAnotherHolderIsNotHandedOut) {
  std::string freed_path;
  std::optional<QLockFile> still_held;
  {
    PtyPair first;
    freed_path = first.SlavePath();
    QString lock_path;
    {
      QSerialPort port(QString::fromStdString(freed_path));
      ASSERT_TRUE(port.open(QIODevice::ReadWrite)) << port.errorString().toStdString();
      for (const char* folder : {"/var/lock", "/run/lock", "/tmp"}) {
        const QString candidate = QString(folder) + "/LCK.." +
                                  QString::fromStdString(freed_path).mid(5).replace('/', '_');
        if (QFile::exists(candidate)) lock_path = candidate;
      }
      ASSERT_FALSE(lock_path.isEmpty()) << "QSerialPort keeps no lock file for " << freed_path;
    }
    ASSERT_FALSE(QFile::exists(lock_path)) << "QSerialPort left " << lock_path.toStdString();
    still_held.emplace(lock_path);
    ASSERT_TRUE(still_held->tryLock()) << lock_path.toStdString();
  }

  PtyPair next;
  EXPECT_NE(next.SlavePath(), freed_path);
  QSerialPort port(QString::fromStdString(next.SlavePath()));
  EXPECT_TRUE(port.open(QIODevice::ReadWrite)) << port.errorString().toStdString();
}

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
#include <string>
#include <vector>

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
// get a line that looks held by the program that just let it go.
TEST(PseudoTerminalNumbers, ANumberStillLockedByAnotherHolderIsNotHandedOut) {
  std::string freed_path;
  QString lock_path;
  {
    PtyPair first;
    freed_path = first.SlavePath();
    QSerialPort port(QString::fromStdString(freed_path));
    ASSERT_TRUE(port.open(QIODevice::ReadWrite)) << port.errorString().toStdString();
    for (const char* folder : {"/var/lock", "/run/lock", "/tmp"}) {
      const QString candidate =
          QString(folder) + "/LCK.." + QString::fromStdString(freed_path).mid(5).replace('/', '_');
      if (QFile::exists(candidate)) lock_path = candidate;
    }
    ASSERT_FALSE(lock_path.isEmpty()) << "QSerialPort keeps no lock file for " << freed_path;
  }
  QLockFile still_held(lock_path);
  ASSERT_TRUE(still_held.tryLock()) << lock_path.toStdString();

  PtyPair next;
  EXPECT_NE(next.SlavePath(), freed_path);
  QSerialPort port(QString::fromStdString(next.SlavePath()));
  EXPECT_TRUE(port.open(QIODevice::ReadWrite)) << port.errorString().toStdString();
}

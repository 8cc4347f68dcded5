#include <signal.h>

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <string>

#include "tests/view/own_wayland_compositor.h"
#include "tests/view/own_x_server.h"

// The real servo-panel on a Wayland session (weston's headless output): the name it gives its
// window, which docks match to the desktop entry, and a session whose Qt lacks the Wayland
// plugin, where the window goes to the session's X server instead.

namespace {

// A session of the test's own: weston with its socket in a private runtime folder, and a
// configuration folder that holds no port bindings of the user's.
class WaylandSession : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(runtime_.isValid() && config_.isValid());
    QFile::setPermissions(runtime_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    environment_ = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "QT_QPA_PLATFORM", "QT_PLUGIN_PATH",
                             "QT_QPA_PLATFORM_PLUGIN_PATH", "WAYLAND_DEBUG"})
      environment_.remove(name);
    environment_.insert("XDG_RUNTIME_DIR", runtime_.path());
    environment_.insert("XDG_CONFIG_HOME", config_.path());
    // A sanitized build lists the leaks its suppressions matched on stderr at the end of a run.
    const QString leaks = environment_.value("LSAN_OPTIONS");
    environment_.insert("LSAN_OPTIONS",
                        (leaks.isEmpty() ? "" : leaks + ":") + "print_suppressions=0");
    const QString failed =
        StartOwnWeston(compositor_, environment_, "session", {"--width=1280", "--height=1024"});
    if (!failed.isEmpty()) GTEST_SKIP() << failed.toStdString();
    environment_.insert("WAYLAND_DISPLAY", "session");
    environment_.insert("XDG_SESSION_TYPE", "wayland");
  }

  QTemporaryDir runtime_;
  QTemporaryDir config_;
  QProcessEnvironment environment_;
  Process compositor_;
};

// Ends the panel as a session's log-out does and returns what it said on stderr; empty, with a
// failure, where it did not end cleanly.
std::string EndAndReadErrors(QProcess& panel) {
  EXPECT_EQ(panel.state(), QProcess::Running) << "the panel ended by itself";
  ::kill(static_cast<pid_t>(panel.processId()), SIGTERM);
  EXPECT_TRUE(panel.waitForFinished(30000)) << "the panel did not end on SIGTERM";
  EXPECT_EQ(panel.exitStatus(), QProcess::NormalExit) << "killed by a signal (abort)";
  EXPECT_EQ(panel.exitCode(), 0);
  return QString::fromLocal8Bit(panel.readAllStandardError()).toStdString();
}

// The panel as installed, beside a qt.conf whose plugin folder holds every plugin of Qt's own
// but the Wayland platform plugins: Qt reads the qt.conf beside a program, so this is the
// program on a system whose Qt lacks them. Returns the program's path, or empty.
QString PanelWithoutWaylandPlugin(const QTemporaryDir& folder) {
  const QDir qt_plugins(QLibraryInfo::path(QLibraryInfo::PluginsPath));
  const QDir plugins(folder.filePath("plugins"));
  if (!QDir().mkpath(plugins.filePath("platforms")) || !QDir().mkpath(folder.filePath("bin")))
    return {};
  for (const QFileInfo& kind : qt_plugins.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    if (kind.fileName() != "platforms") {
      QFile::link(kind.absoluteFilePath(), plugins.filePath(kind.fileName()));
      continue;
    }
    for (const QFileInfo& plugin : QDir(kind.absoluteFilePath()).entryInfoList(QDir::Files))
      if (!plugin.fileName().startsWith("libqwayland"))
        QFile::link(plugin.absoluteFilePath(), plugins.filePath("platforms/" + plugin.fileName()));
  }
  const QString program = folder.filePath("bin/servo-panel");
  QFile conf(folder.filePath("bin/qt.conf"));
  if (!QFile::copy(SERVO_PANEL_PROGRAM, program) || !conf.open(QIODevice::WriteOnly)) return {};
  conf.write("[Paths]\nPlugins = " + plugins.absolutePath().toLocal8Bit() + "\n");
  return program;
}

// Whether a window named Form1 appears on the X display within the deadline, while the panel
// runs.
bool FormOnX(const QProcess& panel, const QString& xdotool, const QProcessEnvironment& environment,
             QDeadlineTimer deadline) {
  while (!deadline.hasExpired() && panel.state() == QProcess::Running) {
    QProcess search;
    search.setProcessEnvironment(environment);
    search.start(xdotool, {"search", "--name", "^Form1$"});
    search.waitForFinished(10000);
    if (!search.readAllStandardOutput().trimmed().isEmpty()) return true;
    QThread::msleep(100);
  }
  return false;
}

}  // namespace

// Qt names a Wayland window after QGuiApplication::desktopFileName (xdg_toplevel.set_app_id):
// read from what the panel sends the compositor, it is the desktop entry's name.
TEST_F(WaylandSession, TheWindowsAppIdIsTheDesktopEntrysName) {
  environment_.insert("WAYLAND_DEBUG", "client");
  QProcess panel;
  panel.setProcessEnvironment(environment_);
  panel.setStandardOutputFile(QProcess::nullDevice());
  panel.start(SERVO_PANEL_PROGRAM, {});
  ASSERT_TRUE(panel.waitForStarted(10000));
  const QRegularExpression set_app_id(R"re(xdg_toplevel@\d+\.set_app_id\("([^"]*)"\))re");
  QString app_id;
  QByteArray said;
  for (QDeadlineTimer deadline(30000); app_id.isNull() && !deadline.hasExpired();) {
    panel.waitForReadyRead(100);
    said += panel.readAllStandardError();
    const QRegularExpressionMatch match = set_app_id.match(QString::fromLocal8Bit(said));
    if (match.hasMatch()) app_id = match.captured(1);
    if (panel.state() == QProcess::NotRunning) break;
  }
  ::kill(static_cast<pid_t>(panel.processId()), SIGTERM);
  panel.waitForFinished(30000);
  ASSERT_FALSE(app_id.isNull()) << "the panel set no app id on its window; it said:\n"
                                << said.right(2000).toStdString();
  const QFileInfo entry(SERVO_PANEL_DESKTOP_ENTRY);
  ASSERT_TRUE(entry.exists()) << SERVO_PANEL_DESKTOP_ENTRY;
  EXPECT_EQ(app_id.toStdString(), entry.completeBaseName().toStdString());
}

// Without Qt's Wayland plugin, a Wayland session's window goes to its X server (XWayland on a
// desktop) whether the session chose Wayland or the user asked for it by name; before, the
// latter aborted. The panel says once why, and nothing else.
TEST_F(WaylandSession, WithoutTheWaylandPluginThePanelRunsOnXAndSaysSoOnce) {
  const QString xvfb = QStandardPaths::findExecutable("Xvfb");
  const QString xdotool = QStandardPaths::findExecutable("xdotool");
  if (xvfb.isEmpty() || xdotool.isEmpty()) GTEST_SKIP() << "Xvfb or xdotool is not installed";
  QTemporaryDir folder;
  const QString program = PanelWithoutWaylandPlugin(folder);
  ASSERT_FALSE(program.isEmpty()) << "could not lay out the panel without the plugin";
  Process server;
  const QString number = StartOwnXServer(server, xvfb, "1280x1024x24");
  ASSERT_FALSE(number.isEmpty()) << "Xvfb gave no display number";
  environment_.insert("DISPLAY", ":" + number);

  struct Case {
    const char* what;
    const char* platform;
  };
  const Case kCases[] = {
      {"the session's choice", nullptr},
      {"asked for by name", "wayland"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    QProcessEnvironment environment = environment_;
    if (c.platform != nullptr) environment.insert("QT_QPA_PLATFORM", c.platform);
    QProcess panel;
    panel.setProcessEnvironment(environment);
    panel.setStandardOutputFile(QProcess::nullDevice());
    panel.start(program, {});
    ASSERT_TRUE(panel.waitForStarted(10000));
    EXPECT_TRUE(FormOnX(panel, xdotool, environment, QDeadlineTimer(30000)))
        << "no window Form1 appeared on the X server";
    EXPECT_EQ(EndAndReadErrors(panel),
              "servo-panel: Qt's Wayland platform plugin is missing (Debian package "
              "qt6-wayland): the window runs on X (xcb) instead\n");
  }
}

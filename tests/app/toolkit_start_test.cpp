/*
 * Runs a small probe program under chosen environments and compares the settings it reports. Start
 * turns the probe's output into a map, and both tests build on WithoutDisplay, so nothing set in
 * the user's session leaks in. On X, the first run measures the default send buffer that the later
 * two are compared with, so it has to come first.
 */
#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>
#include <map>
#include <string>

#include "tests/view/own_x_server.h"

// The toolkit's start as every program makes it: which display it chooses, and the X11
// settings with their opt-out and a user's own setting, on an X server of its own.

namespace {

using Report = std::map<std::string, std::string>;

Report Start(const QProcessEnvironment& environment, const char* display) {
  Process probe;
  probe.process.setProcessEnvironment(environment);
  probe.process.start(TOOLKIT_START_PROBE, {display});
  EXPECT_TRUE(probe.process.waitForFinished(60000));
  EXPECT_EQ(probe.process.exitCode(), 0) << probe.process.readAllStandardError().toStdString();
  Report report;
  // Splits at the first space: "platform xcb" becomes platform with the value xcb. The empty piece
  // after the last newline has no space and is dropped.
  for (const QByteArray& line : probe.process.readAllStandardOutput().split('\n')) {
    const qsizetype space = line.indexOf(' ');
    if (space > 0) report[line.left(space).toStdString()] = line.mid(space + 1).toStdString();
  }
  return report;
}

QProcessEnvironment WithoutDisplay() {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "QT_XCB_NO_MITSHM",
                           "SERVO_PANEL_X11_DEFAULTS"})
    environment.remove(name);
  return environment;
}

TEST(ToolkitStart, WithoutAnyDisplayTheDemoDrawsOffscreen) {
  const Report report = Start(WithoutDisplay(), "without-display");
  EXPECT_EQ(report.at("platform"), "offscreen");
  EXPECT_EQ(report.at("send_buffer"), "none");
}

TEST(ToolkitStart, OnXTheSettingsApplyUnlessTheUserOptsOutOrChoseOwn) {
  const QString xvfb = QStandardPaths::findExecutable("Xvfb");
  if (xvfb.isEmpty()) GTEST_SKIP() << "Xvfb is not installed";
  // Declared outside the lambda so that one server outlives all three probe runs.
  Process server;
  const QString number = StartOwnXServer(server, xvfb, "640x480x24");
  ASSERT_FALSE(number.isEmpty()) << "Xvfb gave no display number";
  const auto on_x = [&](std::map<QString, QString> extra) {
    QProcessEnvironment environment = WithoutDisplay();
    environment.insert("DISPLAY", ":" + number);
    // Goes in last, so a case can override anything set before it.
    for (const auto& [name, value] : extra) environment.insert(name, value);
    return Start(environment, "environment");
  };

  const Report qt_defaults = on_x({{"SERVO_PANEL_X11_DEFAULTS", "1"}});
  EXPECT_EQ(qt_defaults.at("platform"), "xcb");
  EXPECT_EQ(qt_defaults.at("no_mitshm"), "unset");
  const int default_buffer = std::stoi(qt_defaults.at("send_buffer"));

  const Report tuned = on_x({});
  EXPECT_EQ(tuned.at("no_mitshm"), "1");
  // Compared with the default, not with a fixed size, because the kernel adjusts and caps the size
  // a program asks for.
  EXPECT_GT(std::stoi(tuned.at("send_buffer")), default_buffer);

  const Report own = on_x({{"QT_XCB_NO_MITSHM", "0"}});
  // The user's 0 survives, while the buffer below still grows: setting one does not opt out of the
  // other.
  EXPECT_EQ(own.at("no_mitshm"), "0");
  EXPECT_GT(std::stoi(own.at("send_buffer")), default_buffer);
}

}  // namespace

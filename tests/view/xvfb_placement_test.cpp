#include <gtest/gtest.h>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "tests/view/own_wayland_compositor.h"
#include "tests/view/own_x_server.h"

// Form1 on the screens people have, under a window manager and below a top bar: a laptop at
// 125 %, a small and a large screen, one that holds the window at its own size. The window
// program reports its geometry in logical pixels; xprop and xdotool see the X server's.

namespace {

constexpr int kBarHeight = 30;  // device pixels

struct Screen {
  const char* name;
  int width;
  int height;
  double scale;
};

const Screen kScreens[] = {
    {"laptop_1366x768_at_125_percent", 1366, 768, 1.25},
    {"small_1280x720_at_100_percent", 1280, 720, 1},
    {"full_hd_1920x1080_at_150_percent", 1920, 1080, 1.5},
    {"uhd_3840x2160_at_200_percent", 3840, 2160, 2},
    {"sxga_1280x1024_at_100_percent", 1280, 1024, 1},
};

QRect ParseRect(const QStringList& f, int from) {
  return QRect(f[from].toInt(), f[from + 1].toInt(), f[from + 2].toInt(), f[from + 3].toInt());
}

// What the window program reports once its window is on screen and has settled.
struct Report {
  QRect inner;
  QRect outer;
  QRect available;
  std::map<std::string, QRect> controls;
};

// Reads "ready" and what follows it, then the "moved" lines until none comes for two seconds.
Report ReadReport(QProcess& program, Report report = {}, int quiet_ms = 2000) {
  QDeadlineTimer deadline(30000);
  bool ready = !report.inner.isEmpty();
  for (;;) {
    const QString line = ReadLine(program, ready ? QDeadlineTimer(quiet_ms) : deadline);
    if (line.isEmpty()) break;
    const QStringList f = line.split(' ');
    if ((f[0] == "ready" || f[0] == "moved") && f.size() == 11) {
      ready = true;
      report.inner = ParseRect(f, 2);
      report.outer = ParseRect(f, 7);
    } else if (f[0] == "available" && f.size() == 5) {
      report.available = ParseRect(f, 1);
    } else if (f[0] == "control" && f.size() == 6) {
      report.controls[f[1].toStdString()] = ParseRect(f, 2);
    }
  }
  EXPECT_TRUE(ready) << "the window program never reported its window";
  return report;
}

QString RunFor(const QString& program, const QStringList& arguments,
               const QProcessEnvironment& environment) {
  QProcess run;
  run.setProcessEnvironment(environment);
  run.start(program, arguments);
  run.waitForFinished(20000);
  return QString::fromLocal8Bit(run.readAllStandardOutput());
}

// Shows a notice through the window program and checks it stands below every control, inside
// the window.
void ExpectANoticeBelowTheControls(QProcess& program, const Report& report) {
  program.write("COM 2 (/dev/ttyUSB0): permission denied.\n");
  QRect notice;
  for (QDeadlineTimer deadline(20000); notice.isEmpty() && !deadline.hasExpired();) {
    const QStringList f = ReadLine(program, deadline).split(' ');
    if (f.size() == 5 && f[0] == "notice") notice = ParseRect(f, 1);
  }
  ASSERT_FALSE(notice.isEmpty()) << "the window program showed no notice";
  EXPECT_TRUE(QRect(QPoint(0, 0), report.inner.size()).contains(notice));
  for (const auto& [name, control] : report.controls)
    EXPECT_FALSE(notice.intersects(control)) << "the notice covers " << name;
}

// The design at its own size: Load's outer size, 11628 by 10344 twips.
const QSize kDesignOuter(775, 690);

// Wherever the window goes, it holds every control whole, and its inner size holds the notice
// strip below the lowest of them.
void ExpectEveryControlInside(const Report& report) {
  ASSERT_EQ(report.controls.size(), 7u);
  const QRect inside(QPoint(0, 0), report.inner.size());
  int lowest = 0;
  for (const auto& [name, control] : report.controls) {
    EXPECT_TRUE(inside.contains(control)) << name << " is cut by the window's edge";
    lowest = std::max(lowest, control.bottom());
  }
  EXPECT_GE(report.inner.height() - 1 - lowest, 10) << "no room for a notice below the controls";
}

}  // namespace

class Form1OnScreens : public ::testing::TestWithParam<Screen> {
 protected:
  void SetUp() override {
    const QString xvfb = QStandardPaths::findExecutable("Xvfb");
    openbox_ = QStandardPaths::findExecutable("openbox");
    xprop_ = QStandardPaths::findExecutable("xprop");
    xdotool_ = QStandardPaths::findExecutable("xdotool");
    if (xvfb.isEmpty() || openbox_.isEmpty() || xprop_.isEmpty() || xdotool_.isEmpty())
      GTEST_SKIP() << "Xvfb, openbox, xprop or xdotool is not installed";
    const Screen& screen = GetParam();
    const QString number =
        StartOwnXServer(server_, xvfb, QString("%1x%2x24").arg(screen.width).arg(screen.height));
    ASSERT_FALSE(number.isEmpty()) << "Xvfb gave no display number";
    environment_ = QProcessEnvironment::systemEnvironment();
    environment_.insert("DISPLAY", ":" + number);
    environment_.insert("QT_QPA_PLATFORM", "xcb");
    environment_.insert("QT_SCALE_FACTOR", QString::number(screen.scale));
    environment_.remove("QT_SCREEN_SCALE_FACTORS");
    environment_.remove("WAYLAND_DISPLAY");
    StartManagerAndBar();
  }

  // openbox, then a dock that reserves the top of the screen; done once the manager has taken
  // the reservation out of the work area.
  void StartManagerAndBar() {
    manager_.process.setProcessEnvironment(environment_);
    QDeadlineTimer deadline(30000);
    while (!RunFor(xprop_, {"-root", "_NET_SUPPORTING_WM_CHECK"}, environment_)
                .contains("window id")) {
      ASSERT_FALSE(deadline.hasExpired()) << "openbox did not start managing the display: "
                                          << manager_.process.readAllStandardError().toStdString();
      // openbox gives up on a display that is not ready for it yet: it is started again.
      if (manager_.process.state() == QProcess::NotRunning) {
        manager_.process.start(openbox_, {});
        ASSERT_TRUE(manager_.process.waitForStarted(10000));
      }
      QThread::msleep(100);
    }
    // A dock mapped while openbox is still starting up stays unmanaged: it is mapped again
    // until its reservation shows.
    const QString reserved = QString(" = 0, %1, ").arg(kBarHeight);
    for (QString area; !area.contains(reserved);) {
      ASSERT_FALSE(deadline.hasExpired())
          << "openbox kept no room for the top bar: " << area.toStdString();
      if (bar_.process.state() != QProcess::NotRunning) {
        bar_.process.kill();
        bar_.process.waitForFinished(5000);
      }
      bar_.process.setProcessEnvironment(environment_);
      bar_.process.start(VIEW_XVFB_TOP_BAR, {QString::number(kBarHeight)});
      ASSERT_EQ(ReadLine(bar_.process, QDeadlineTimer(20000)), "bar");
      for (QDeadlineTimer settle(2000); !settle.hasExpired() && !area.contains(reserved);) {
        area = RunFor(xprop_, {"-root", "_NET_WORKAREA"}, environment_);
        QThread::msleep(50);
      }
    }
  }

  Report OpenWindow() {
    window_.process.setProcessEnvironment(environment_);
    window_.process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    window_.process.start(VIEW_XVFB_WINDOW, {"--controls"});
    EXPECT_TRUE(window_.process.waitForStarted(10000));
    return ReadReport(window_.process);
  }

  // The X window of Form1 (the client window, inside the frame).
  QString WindowId() {
    return RunFor(xdotool_, {"search", "--name", "^Form1$"}, environment_).split('\n').first();
  }

  QString openbox_;
  QString xprop_;
  QString xdotool_;
  QProcessEnvironment environment_;
  Process server_;
  Process manager_;
  Process bar_;
  Process window_;
};

TEST_P(Form1OnScreens, OpensBelowTheBarWholeAndOfAFixedSize) {
  const Screen& screen = GetParam();
  const Report report = OpenWindow();
  const QRect& area = report.available;
  EXPECT_EQ(area.top(), static_cast<int>(std::lround(kBarHeight / screen.scale)));
  EXPECT_EQ(report.outer.top(), area.top()) << "the window's top edge is not below the bar";
  EXPECT_TRUE(area.contains(report.outer)) << "the window reaches off the available area";
  ExpectEveryControlInside(report);
  if (kDesignOuter.width() <= area.width() && kDesignOuter.height() <= area.height()) {
    EXPECT_EQ(report.outer.size(), kDesignOuter) << "a screen that holds it shows it as designed";
  } else {
    // Drawn smaller only as far as it must be to fit.
    EXPECT_GE(report.outer.height(), area.height() - 3);
  }

  ExpectANoticeBelowTheControls(window_.process, report);

  // The window manager is told the size is fixed, and so offers no resize or maximize.
  const QString id = WindowId();
  ASSERT_FALSE(id.isEmpty());
  const QString hints = RunFor(xprop_, {"-id", id, "WM_NORMAL_HINTS"}, environment_);
  const QRegularExpressionMatch minimum =
      QRegularExpression("minimum size: (\\d+) by (\\d+)").match(hints);
  const QRegularExpressionMatch maximum =
      QRegularExpression("maximum size: (\\d+) by (\\d+)").match(hints);
  ASSERT_TRUE(minimum.hasMatch() && maximum.hasMatch()) << hints.toStdString();
  EXPECT_EQ(minimum.captured(0).mid(8), maximum.captured(0).mid(8));
  const QSize device_inner(minimum.captured(1).toInt(), minimum.captured(2).toInt());
  EXPECT_NEAR(device_inner.width(), report.inner.width() * screen.scale, 1.5);
  EXPECT_NEAR(device_inner.height(), report.inner.height() * screen.scale, 1.5);
  const QString actions = RunFor(xprop_, {"-id", id, "_NET_WM_ALLOWED_ACTIONS"}, environment_);
  ASSERT_TRUE(actions.contains("_NET_WM_ACTION_MOVE")) << actions.toStdString();
  EXPECT_FALSE(actions.contains("_NET_WM_ACTION_RESIZE")) << actions.toStdString();
  EXPECT_FALSE(actions.contains("_NET_WM_ACTION_MAXIMIZE")) << actions.toStdString();

  // The bottom row is on the screen and takes a click: QUIT ends the program. On a loaded
  // machine a click may come before the window follows the pointer; it is clicked again.
  Report now = report;
  for (QDeadlineTimer deadline(20000);
       !deadline.hasExpired() && window_.process.state() != QProcess::NotRunning;) {
    const QPointF quit = QRectF(now.controls.at("Command2")).center();
    RunFor(xdotool_,
           {"mousemove", "--window", id, QString::number(std::lround(quit.x() * screen.scale)),
            QString::number(std::lround(quit.y() * screen.scale)), "sleep", "0.2", "click", "1"},
           environment_);
    now = ReadReport(window_.process, now, 1000);
  }
  ASSERT_EQ(window_.process.state(), QProcess::NotRunning) << "a click on QUIT did not end it";
  EXPECT_EQ(window_.process.exitCode(), 0);
}

INSTANTIATE_TEST_SUITE_P(Xvfb, Form1OnScreens, ::testing::ValuesIn(kScreens),
                         [](const ::testing::TestParamInfo<Screen>& screen) {
                           return std::string(screen.param.name);
                         });

// The same screens on Wayland: weston's headless output, at the compositor's own whole scale or
// at Qt's. Wayland places the window itself, so only its size and what it holds are checked, and
// that a Wayland session hears nothing from the window on stderr.
struct WaylandScreen {
  const char* name;
  int width;
  int height;
  int weston_scale;
  double qt_scale;
};

const WaylandScreen kWaylandScreens[] = {
    {"laptop_1366x768_at_125_percent", 1366, 768, 1, 1.25},
    {"small_1280x720_at_100_percent", 1280, 720, 1, 1},
    {"full_hd_1920x1080_at_150_percent", 1920, 1080, 1, 1.5},
    {"uhd_3840x2160_at_200_percent", 3840, 2160, 2, 1},
    {"sxga_1280x1024_at_100_percent", 1280, 1024, 1, 1},
};

class Form1OnWeston : public ::testing::TestWithParam<WaylandScreen> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(runtime_.isValid());
    QFile::setPermissions(runtime_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const WaylandScreen& screen = GetParam();
    environment_ = QProcessEnvironment::systemEnvironment();
    environment_.insert("XDG_RUNTIME_DIR", runtime_.path());
    environment_.remove("DISPLAY");
    environment_.insert("QT_QPA_PLATFORM", "wayland");
    environment_.insert("QT_SCALE_FACTOR", QString::number(screen.qt_scale));
    environment_.remove("QT_SCREEN_SCALE_FACTORS");
    const QString failed = StartOwnWeston(
        compositor_, environment_, "form1",
        {QString("--width=%1").arg(screen.width), QString("--height=%1").arg(screen.height),
         QString("--scale=%1").arg(screen.weston_scale)});
    if (!failed.isEmpty()) GTEST_SKIP() << failed.toStdString();
    environment_.insert("WAYLAND_DISPLAY", "form1");
  }

  QTemporaryDir runtime_;
  QProcessEnvironment environment_;
  Process compositor_;
  Process window_;
};

TEST_P(Form1OnWeston, OpensWholeOnTheScreenAndSaysNothing) {
  window_.process.setProcessEnvironment(environment_);
  window_.process.start(VIEW_XVFB_WINDOW, {"--controls"});
  ASSERT_TRUE(window_.process.waitForStarted(10000));
  const Report report = ReadReport(window_.process);
  const QRect& area = report.available;
  EXPECT_LE(report.outer.width(), area.width());
  EXPECT_LE(report.outer.height(), area.height());
  ExpectEveryControlInside(report);
  if (kDesignOuter.width() <= area.width() && kDesignOuter.height() <= area.height()) {
    // The compositor's frame leaves the panel less room than a window manager's does: the
    // window is as wide as designed and as tall as the panel and its notice strip need.
    EXPECT_EQ(report.outer.width(), kDesignOuter.width());
  } else {
    EXPECT_GE(report.outer.height(), area.height() - 3) << "smaller than it must be";
  }
  ExpectANoticeBelowTheControls(window_.process, report);
  window_.process.kill();
  window_.process.waitForFinished(10000);
  EXPECT_EQ(window_.process.readAllStandardError().toStdString(), "");
}

INSTANTIATE_TEST_SUITE_P(Weston, Form1OnWeston, ::testing::ValuesIn(kWaylandScreens),
                         [](const ::testing::TestParamInfo<WaylandScreen>& screen) {
                           return std::string(screen.param.name);
                         });

// The panel as installed starts with its own icon on the window, at the sizes the package's icon
// theme has, so a dock or task switcher shows it rather than a generic one.
TEST(PanelOnX11, TheWindowCarriesThePanelsIcon) {
  const QString xvfb = QStandardPaths::findExecutable("Xvfb");
  const QString xprop = QStandardPaths::findExecutable("xprop");
  const QString xdotool = QStandardPaths::findExecutable("xdotool");
  if (xvfb.isEmpty() || xprop.isEmpty() || xdotool.isEmpty())
    GTEST_SKIP() << "Xvfb, xprop or xdotool is not installed";
  Process server;
  const QString number = StartOwnXServer(server, xvfb, "1280x1024x24");
  ASSERT_FALSE(number.isEmpty()) << "Xvfb gave no display number";
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("DISPLAY", ":" + number);
  environment.insert("QT_QPA_PLATFORM", "xcb");
  environment.remove("WAYLAND_DISPLAY");
  QTemporaryDir config;
  environment.insert("XDG_CONFIG_HOME", config.path());
  Process panel;
  panel.process.setProcessEnvironment(environment);
  panel.process.start(SERVO_PANEL_PATH, {});
  ASSERT_TRUE(panel.process.waitForStarted(10000));
  QString id;
  for (QDeadlineTimer deadline(30000); id.isEmpty() && !deadline.hasExpired();) {
    id = RunFor(xdotool, {"search", "--name", "^Form1$"}, environment).split('\n').first();
    QThread::msleep(100);
  }
  ASSERT_FALSE(id.isEmpty()) << "no window Form1 appeared";
  // Width, height, then that many ARGB pixels, for each picture in turn. The icon comes once
  // the window has painted, a moment after the window itself.
  QStringList values;
  for (QDeadlineTimer deadline(30000); values.isEmpty() && !deadline.hasExpired();) {
    values =
        RunFor(xprop, {"-id", id, "-len", "1000000", "-notype", "32c", "_NET_WM_ICON"}, environment)
            .section('=', 1)
            .split(',', Qt::SkipEmptyParts);
    if (values.isEmpty()) QThread::msleep(100);
  }
  std::map<int, std::vector<quint32>> pictures;
  for (qsizetype at = 0; at + 2 <= values.size();) {
    const int width = values[at].trimmed().toInt();
    const int height = values[at + 1].trimmed().toInt();
    ASSERT_TRUE(width > 0 && width == height) << "not a square picture at " << at;
    std::vector<quint32>& pixels = pictures[width];
    for (qsizetype p = at + 2; p < at + 2 + qsizetype{width} * height && p < values.size(); ++p)
      pixels.push_back(values[p].trimmed().toUInt());
    at += 2 + qsizetype{width} * height;
  }
  ASSERT_EQ(pictures.count(48), 1u) << "no 48 x 48 icon";
  ASSERT_EQ(pictures.count(256), 1u) << "no 256 x 256 icon";
  ASSERT_EQ(pictures[256].size(), 256u * 256u);
  // The icon's servo centre marker, dark blue, and its pale blue face beside the bars.
  EXPECT_EQ(pictures[256][144u * 256u + 128u], 0xFF0000C0u);
  EXPECT_EQ(pictures[256][40u * 256u + 128u], 0xFFC0C0FFu);
  EXPECT_EQ(RunFor(xprop, {"-id", id, "WM_CLASS"}, environment).trimmed().toStdString(),
            "WM_CLASS(STRING) = \"servo-panel\", \"servo-panel\"");
}

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <string>
#include <vector>

#include "form/form1_design.h"
#include "tests/view/own_x_server.h"
#include "tests/view/window_probe.h"

// Form1 on a real X11 server (Xvfb, no window manager), photographed from outside with
// ImageMagick's import: the panel frames stand where the design puts them, the window's top
// edge is at the top of the screen and its outer size is Load's.

namespace {

constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 768;
const QString kBack = Hex(ScreenColour(0x00FFC0C0));

struct Geometry {
  QRect inner;
  QRect outer;
};

bool ParseReady(const QString& line, Geometry& geometry) {
  const QStringList f = line.split(' ');
  if (f.size() != 11 || (f[0] != "ready" && f[0] != "moved")) return false;
  geometry.inner = QRect(f[2].toInt(), f[3].toInt(), f[4].toInt(), f[5].toInt());
  geometry.outer = QRect(f[7].toInt(), f[8].toInt(), f[9].toInt(), f[10].toInt());
  return true;
}

// What the screenshot should show, as (what, point in the window, colour) checks.
struct Check {
  std::string what;
  QPointF at;
  QString colour;
};

std::vector<Check> PanelChecks() {
  std::vector<Check> checks;
  const QString blue = Hex(ScreenColour(0x00FF0000));
  for (const PanelDesign& panel : Form1Design().panels) {
    const std::string name(panel.title);
    const QPointF top_left = Twips(panel.left, panel.top);
    const QPointF bottom_right = Twips(panel.right, panel.bottom);
    const double mid_x = (top_left.x() + bottom_right.x()) / 2 + 20;  // clear of the headings
    const double mid_y = (top_left.y() + bottom_right.y()) / 2 + 20;
    for (const auto& [side, on, off] : std::vector<std::tuple<std::string, QPointF, QPointF>>{
             {"top", {mid_x, top_left.y()}, {0, 5}},
             {"bottom", {mid_x, bottom_right.y()}, {0, -5}},
             {"left", {top_left.x(), mid_y}, {5, 0}},
             {"right", {bottom_right.x(), mid_y}, {-5, 0}}}) {
      checks.push_back({name + " frame " + side, on, blue});
      checks.push_back({name + " inside its " + side + " frame", on + off, kBack});
      checks.push_back({name + " outside its " + side + " frame", on - off, kBack});
    }
  }
  return checks;
}

}  // namespace

// An X server of its own for each test, the window program on it, and pictures from outside.
class Form1OnX11 : public ::testing::Test {
 protected:
  void SetUp() override {
    xvfb_ = QStandardPaths::findExecutable("Xvfb");
    import_ = QStandardPaths::findExecutable("import");
    if (xvfb_.isEmpty()) GTEST_SKIP() << "Xvfb is not installed: no X11 screenshot is taken";
    if (import_.isEmpty())
      GTEST_SKIP() << "ImageMagick's import is not installed: no X11 screenshot";
    const QString number =
        StartOwnXServer(server_, xvfb_, QString("%1x%2x24").arg(kScreenWidth).arg(kScreenHeight));
    ASSERT_FALSE(number.isEmpty()) << "Xvfb gave no display number";
    display_ = ":" + number;
    environment_ = QProcessEnvironment::systemEnvironment();
    environment_.insert("DISPLAY", display_);
    environment_.insert("QT_QPA_PLATFORM", "xcb");
    environment_.remove("QT_SCALE_FACTOR");
  }

  // Starts the window program and reads the geometry it reports once it is on screen.
  Geometry OpenWindow() {
    window_.process.setProcessEnvironment(environment_);
    window_.process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    window_.process.start(VIEW_XVFB_WINDOW, {});
    EXPECT_TRUE(window_.process.waitForStarted(10000));
    Geometry geometry;
    const QString ready = ReadLine(window_.process, QDeadlineTimer(30000));
    EXPECT_TRUE(ParseReady(ready, geometry)) << "window program said: " << ready.toStdString();
    return geometry;
  }

  // Shows a long report about COM 2 and reads where the notice went.
  QRect ShowNotice() {
    window_.process.write(
        "COM 2 (/dev/ttyUSB0): permission denied. The device belongs to the group dialout: to "
        "get access, join it (sudo usermod -aG dialout $USER), then log out and in again.\n");
    const QDeadlineTimer deadline(20000);
    while (!deadline.hasExpired()) {
      const QStringList f = ReadLine(window_.process, deadline).split(' ');
      if (f.size() == 5 && f[0] == "notice")
        return QRect(f[1].toInt(), f[2].toInt(), f[3].toInt(), f[4].toInt());
    }
    ADD_FAILURE() << "the window program showed no notice";
    return {};
  }

  // The whole screen, taken again until every check holds or 20 s have passed: the server
  // may still be drawing the first frames.
  WindowPicture Screenshot(QPoint inner_origin, const std::vector<Check>& checks) {
    const QTemporaryDir folder;
    const QString shot = folder.filePath("root.png");
    WindowPicture picture;
    const QDeadlineTimer deadline(20000);
    for (;;) {
      QProcess camera;
      camera.setProcessEnvironment(environment_);
      camera.start(import_, {"-display", display_, "-window", "root", shot});
      EXPECT_TRUE(camera.waitForFinished(20000));
      EXPECT_EQ(camera.exitCode(), 0) << camera.readAllStandardError().toStdString();
      picture = {QImage(shot), 1.0, inner_origin};
      int failing = 0;
      for (const Check& c : checks) failing += picture.HexAt(c.at) != c.colour;
      if (failing == 0 || deadline.hasExpired()) break;
      QThread::msleep(200);
    }
    EXPECT_EQ(picture.image.size(), QSize(kScreenWidth, kScreenHeight));
    for (const Check& c : checks) EXPECT_EQ(picture.HexAt(c.at), c.colour) << c.what;
    return picture;
  }

  QString xvfb_;
  QString import_;
  QString display_;
  QProcessEnvironment environment_;
  Process server_;
  Process window_manager_;
  Process window_;
};

// Every pixel of the window outside the notice is as it was, and the notice meets nothing the
// design draws; checked on the screen, with and without a window manager's frame.
void ExpectANoticeHidesNothing(const WindowPicture& without, const WindowPicture& with,
                               const QSize& inner, const QRect& notice) {
  const WindowDesign& design = Form1Design();
  std::vector<QRectF> areas = CoveredAreas(design);
  for (const ShapeDesign& shape : design.shapes) areas.push_back(TwipBox(shape.box));
  for (const QRectF& area : areas) EXPECT_FALSE(area.intersects(QRectF(notice))) << "overlaps";
  EXPECT_TRUE(QRect(QPoint(0, 0), inner).contains(notice));
  int differing = 0;
  for (QPointF p : without.PixelsIn(QRectF(QPointF(0, 0), QSizeF(inner))))
    if (!QRectF(notice).contains(p) && with.At(p) != without.At(p)) ++differing;
  EXPECT_EQ(differing, 0) << "pixels outside the notice changed";
  EXPECT_NE(with.At(QRectF(notice).center()), without.At(QRectF(notice).center()))
      << "the notice does not show";
}

TEST_F(Form1OnX11, WithoutAWindowManagerTheOuterSizeIsTheInnerOne) {
  const Geometry geometry = OpenWindow();
  // No window manager, no frame: Load's 11628 by 10344 twips are the inner size too.
  EXPECT_EQ(geometry.outer, geometry.inner);
  EXPECT_EQ(geometry.outer.size(), QSize(775, 690));
  EXPECT_EQ(geometry.outer.top(), 0);

  const WindowPicture picture = Screenshot(geometry.inner.topLeft(), PanelChecks());
  // The back colour reaches the window's edges, and the black root lies beyond them.
  const QString root = "#000000";
  EXPECT_EQ(picture.HexAt({0.5, 100.5}), kBack);
  EXPECT_EQ(picture.HexAt({774.5, 100.5}), kBack);
  EXPECT_EQ(picture.HexAt({-0.5, 100.5}), root);
  EXPECT_EQ(picture.HexAt({775.5, 100.5}), root);
  EXPECT_EQ(picture.HexAt({100.5, 0.5}), kBack);
  EXPECT_EQ(picture.HexAt({100.5, 689.5}), kBack);
  EXPECT_EQ(picture.HexAt({100.5, 690.5}), root);
}

// Before the window is first shown its frame is unknown; once the window manager has framed
// it, the window takes Load's outer size and top edge again, frame included.
TEST_F(Form1OnX11, UnderAWindowManagerTheFrameCountsInTheOuterSize) {
  const QString openbox = QStandardPaths::findExecutable("openbox");
  const QString xprop = QStandardPaths::findExecutable("xprop");
  if (openbox.isEmpty() || xprop.isEmpty())
    GTEST_SKIP() << "openbox or xprop is not installed: no window manager to test under";
  window_manager_.process.setProcessEnvironment(environment_);
  window_manager_.process.start(openbox, {});
  ASSERT_TRUE(window_manager_.process.waitForStarted(10000));
  // The manager announces itself on the root window once it runs.
  const QDeadlineTimer deadline(20000);
  bool managing = false;
  while (!managing && !deadline.hasExpired()) {
    QProcess ask;
    ask.setProcessEnvironment(environment_);
    ask.start(xprop, {"-root", "_NET_SUPPORTING_WM_CHECK"});
    ask.waitForFinished(10000);
    managing = ask.readAllStandardOutput().contains("window id");
    if (!managing) QThread::msleep(100);
  }
  ASSERT_TRUE(managing) << "openbox did not start managing the display";

  Geometry geometry = OpenWindow();
  // Framing may come after the first picture: wait for the window to settle as asked.
  const QDeadlineTimer settled(10000);
  while ((geometry.outer.size() != QSize(775, 690) || geometry.outer.top() != 0) &&
         !settled.hasExpired()) {
    const QString line = ReadLine(window_.process, settled);
    if (!line.isEmpty()) ParseReady(line, geometry);
  }
  EXPECT_EQ(geometry.outer.size(), QSize(775, 690));
  EXPECT_EQ(geometry.outer.top(), 0);
  EXPECT_TRUE(geometry.outer.contains(geometry.inner));
  EXPECT_LT(geometry.inner.height(), geometry.outer.height()) << "no title bar";
  const WindowPicture without = Screenshot(geometry.inner.topLeft(), PanelChecks());
  const QRect notice = ShowNotice();
  const WindowPicture with = Screenshot(geometry.inner.topLeft(), PanelChecks());
  ExpectANoticeHidesNothing(without, with, geometry.inner.size(), notice);
}

TEST_F(Form1OnX11, ANoticeOnScreenHidesNothingOfTheDesign) {
  const Geometry geometry = OpenWindow();
  const WindowPicture without = Screenshot(geometry.inner.topLeft(), PanelChecks());
  const QRect notice = ShowNotice();
  const WindowPicture with = Screenshot(geometry.inner.topLeft(), PanelChecks());
  ExpectANoticeHidesNothing(without, with, geometry.inner.size(), notice);
}

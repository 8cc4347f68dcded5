#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QString>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/qt_window/design_drawing.h"
#include "platform/qt_window/shape_pixels.h"
#include "tests/view/shown_form1.h"
#include "tests/view/window_probe.h"

namespace {

constexpr DesignColour kBack = 0x00FFC0C0;

struct Look {
  std::int16_t kind;
  DesignColour colour;
  bool visible = true;
};

std::string Describe(const Look& look) {
  return "kind " + std::to_string(look.kind) + ", colour " + std::to_string(look.colour) +
         (look.visible ? "" : ", hidden");
}

// What the pulse handler writes for a reading p: the outline p/52 rounded half to even, the
// fill p·300. Every reading a byte can carry, in order, then in jumps across the kinds.
std::vector<Look> PulseLooks() {
  std::vector<Look> looks;
  for (int step : {1, 97}) {
    for (int i = 0; i < 256; ++i) {
      const int p = i * step % 256;
      looks.push_back({static_cast<std::int16_t>(std::nearbyint(p / 52.0)), p * 300});
    }
  }
  return looks;
}

// Any kind with any fill the facade takes: extreme and mixed channels, bits above the colour,
// and hiding and showing again.
std::vector<Look> OtherLooks() {
  std::vector<Look> looks;
  for (std::int16_t kind = 0; kind <= 5; ++kind) {
    for (DesignColour colour : {0x00000000, 0x00FFFFFF, 0x00123456, 0x00FF00FF, 0x00010203,
                                0x00FEFDFC, 0x0080FF7F, 0x7F3C9AE1, -1})
      looks.push_back({kind, colour});
    looks.push_back({kind, 0x00FFC0C0});  // the back colour itself
    looks.push_back({kind, 0x0000FF00, false});
    looks.push_back({kind, 0x000000FF});
  }
  // Every kind after every other: a new kind repaints only what either of the two inks.
  for (std::int16_t from = 0; from <= 5; ++from) {
    for (std::int16_t to = 0; to <= 5; ++to) {
      looks.push_back({from, 0x00C08040});
      looks.push_back({to, 0x004080C0});
    }
  }
  return looks;
}

const ShapeDesign& PulseIndicator() {
  for (const ShapeDesign& shape : Form1Design().shapes)
    if (shape.name == ShapeName::Shape61) return shape;
  throw std::logic_error("the design has no Shape61");
}

// Where the indicator may paint, with a logical pixel to spare all round.
QRect LogicalArea() {
  return TwipBox(PulseIndicator().box).toAlignedRect().adjusted(-1, -1, 1, 1);
}

// The same in device pixels.
QRect DeviceArea(double dpr) {
  const QRect logical = LogicalArea();
  return QRect(logical.topLeft() * dpr, logical.size() * dpr);
}

QImage Blank(double dpr) {
  const QRect area = DeviceArea(dpr);
  QImage image(area.right() + 1, area.bottom() + 1, QImage::Format_RGB32);
  image.setDevicePixelRatio(dpr);
  image.fill(ScreenColour(kBack));
  return image;
}

// The indicator painted the ordinary way, where it sits in the window.
QImage PaintedDirectly(const Look& look, double dpr) {
  QImage image = Blank(dpr);
  if (look.visible) {
    QPainter painter(&image);
    PaintShape(painter, TwipBox(PulseIndicator().box), static_cast<OutlineKind>(look.kind),
               ScreenColour(look.colour), true, dpr);
  }
  return image.copy(DeviceArea(dpr));
}

// "" when both show the same, else where they first differ.
std::string FirstDifference(const QImage& shown, const QImage& expected) {
  if (shown.size() != expected.size()) return "sizes differ";
  if (shown == expected) return "";
  for (int y = 0; y < shown.height(); ++y)
    for (int x = 0; x < shown.width(); ++x)
      if (shown.pixelColor(x, y) != expected.pixelColor(x, y))
        return "device pixel (" + std::to_string(x) + ", " + std::to_string(y) +
               ") of the area is " + Hex(shown.pixelColor(x, y)).toStdString() + ", painted " +
               Hex(expected.pixelColor(x, y)).toStdString();
  return "";
}

// Runs the event loop until the widget has been painted, or a generous while has passed (a
// write that changes nothing on screen paints nothing).
void WaitForPaint(QWidget& widget) {
  struct Watch : QObject {
    bool painted = false;
    bool eventFilter(QObject*, QEvent* event) override {
      painted = painted || event->type() == QEvent::Paint;
      return false;
    }
  } watch;
  widget.installEventFilter(&watch);
  QElapsedTimer waited;
  waited.start();
  while (!watch.painted && waited.elapsed() < 500)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  widget.removeEventFilter(&watch);
}

}  // namespace

// The blended pictures stand in for painting: every look, drawn where the window has it, at
// both pixel ratios, comes out as painting it does, and none falls back to painting.
TEST(ShapePixels, DrawsEveryLookAsPaintingDoes) {
  std::vector<Look> looks = PulseLooks();
  for (const Look& look : OtherLooks())
    if (look.visible) looks.push_back(look);
  const QRectF box = TwipBox(PulseIndicator().box);
  for (double dpr : {1.0, 2.0}) {
    ShapePixels pixels(box.toAlignedRect().adjusted(-1, -1, 1, 1), box, true, ScreenColour(kBack));
    for (const Look& look : looks) {
      QImage image = Blank(dpr);
      QPainter painter(&image);
      ASSERT_TRUE(
          pixels.Draw(painter, static_cast<OutlineKind>(look.kind), ScreenColour(look.colour), dpr))
          << Describe(look) << " at ratio " << dpr;
      painter.end();
      ASSERT_EQ(FirstDifference(image.copy(DeviceArea(dpr)), PaintedDirectly(look, dpr)), "")
          << Describe(look) << " at ratio " << dpr;
    }
  }
}

// Asked for part of its area, the shape lays in that part and leaves every other pixel as it
// was, whether it writes a raster image itself or draws through the painter (another device, a
// clip or a composition mode set).
TEST(ShapePixels, DrawsOnlyWhereAskedOnAnyDevice) {
  const QRectF box = TwipBox(PulseIndicator().box);
  const QRect area = box.toAlignedRect().adjusted(-1, -1, 1, 1);
  const QRegion asked = QRegion(area.left() + 10, area.top() - 5, 40, 30) +
                        QRegion(area.center().x(), area.center().y(), 400, 7) +
                        QRegion(area.left() - 3, area.bottom() - 2, 9, 9);
  const QRgb untouched = qRgb(0x12, 0x34, 0x56);
  enum class Through { Image, Pixmap, Clipped, Source };
  for (double dpr : {1.0, 2.0}) {
    ShapePixels pixels(area, box, true, ScreenColour(kBack));
    for (Through through : {Through::Image, Through::Pixmap, Through::Clipped, Through::Source}) {
      for (std::int16_t kind = 0; kind <= 5; ++kind) {
        const Look look{kind, 0x00C08040};
        SCOPED_TRACE(Describe(look) + " at ratio " + std::to_string(dpr) + " through " +
                     std::to_string(static_cast<int>(through)));
        QImage drawn = Blank(dpr);
        drawn.fill(untouched);
        QPixmap pixmap = QPixmap::fromImage(drawn);
        {
          QPainter painter;
          if (through == Through::Pixmap)
            painter.begin(&pixmap);
          else
            painter.begin(&drawn);
          if (through == Through::Clipped) painter.setClipRect(QRect(0, 0, 5000, 5000));
          if (through == Through::Source)
            painter.setCompositionMode(QPainter::CompositionMode_Source);
          ASSERT_TRUE(pixels.Draw(painter, static_cast<OutlineKind>(kind),
                                  ScreenColour(look.colour), dpr, asked));
        }
        if (through == Through::Pixmap) drawn = pixmap.toImage().convertToFormat(drawn.format());
        QImage expected = Blank(dpr);
        expected.fill(untouched);
        QImage painted = Blank(dpr);
        {
          QPainter painter(&painted);
          PaintShape(painter, box, static_cast<OutlineKind>(kind), ScreenColour(look.colour), true,
                     dpr);
        }
        const QRegion laid = asked & area;
        for (int y = 0; y < expected.height(); ++y)
          for (int x = 0; x < expected.width(); ++x)
            if (laid.contains(QPoint(static_cast<int>(x / dpr), static_cast<int>(y / dpr))))
              expected.setPixel(x, y, painted.pixel(x, y));
        EXPECT_EQ(FirstDifference(drawn, expected), "");
      }
    }
  }
}

// An unfilled shape keeps the back colour inside, whatever fill it is given, and a new fill
// repaints none of it.
TEST(ShapePixels, UnfilledShowsNoFill) {
  const QRectF box = TwipBox(PulseIndicator().box);
  const QRect area = box.toAlignedRect().adjusted(-1, -1, 1, 1);
  for (double dpr : {1.0, 2.0}) {
    ShapePixels pixels(area, box, false, ScreenColour(kBack));
    for (std::int16_t kind = 0; kind <= 5; ++kind) {
      QImage drawn = Blank(dpr);
      QPainter painter(&drawn);
      ASSERT_TRUE(pixels.Draw(painter, static_cast<OutlineKind>(kind), Qt::red, dpr));
      painter.end();
      QImage painted = Blank(dpr);
      QPainter direct(&painted);
      PaintShape(direct, box, static_cast<OutlineKind>(kind), Qt::red, false, dpr);
      direct.end();
      EXPECT_EQ(FirstDifference(drawn, painted), "") << "kind " << kind << " at ratio " << dpr;
      EXPECT_TRUE(pixels.FillArea(static_cast<OutlineKind>(kind), dpr).isEmpty());
    }
  }
}

// Through the facade into the shown window: after each refresh the window's own pixels (what
// the repaints left there, not a fresh rendering; on X, what the server shows) show the
// indicator as painting it would, so a repaint that reaches too few pixels for a change, or an
// upload that leaves some out, shows up.
TEST(ShapePixels, TheWindowShowsEachLookAfterItsRefresh) {
  ShownForm1 shown;
  QWidget& window = shown.view.Window();
  std::vector<Look> looks = PulseLooks();
  for (const Look& look : OtherLooks()) looks.push_back(look);
  WaitForPaint(window);
  for (const Look& look : looks) {
    shown.view.SetFillColor(ShapeName::Shape61, look.colour);
    shown.view.SetShape(ShapeName::Shape61, look.kind);
    shown.view.SetVisible(ShapeName::Shape61, look.visible);
    WaitForPaint(*shown.Find<QWidget>("Canvas"));
    const QImage on_screen = OnScreenArea(window, LogicalArea());
    ASSERT_EQ(FirstDifference(on_screen.convertToFormat(QImage::Format_RGB32),
                              PaintedDirectly(look, window.devicePixelRatioF())),
              "")
        << Describe(look);
  }
}

// At a ratio whose device pixels do not fall on whole logical ones, the shape is left to
// painting, and any change of it repaints its whole area.
TEST(ShapePixels, AtAFractionalRatioLeavesTheShapeToPainting) {
  const QRectF box = TwipBox(PulseIndicator().box);
  const QRect area = box.toAlignedRect().adjusted(-1, -1, 1, 1);
  ShapePixels pixels(area, box, true, ScreenColour(kBack));
  QImage image(800, 700, QImage::Format_RGB32);
  image.setDevicePixelRatio(1.5);
  QPainter painter(&image);
  for (std::int16_t kind = 0; kind <= 5; ++kind) {
    EXPECT_FALSE(pixels.Draw(painter, static_cast<OutlineKind>(kind), Qt::red, 1.5));
    EXPECT_EQ(pixels.FillArea(static_cast<OutlineKind>(kind), 1.5), QRegion(area));
  }
}

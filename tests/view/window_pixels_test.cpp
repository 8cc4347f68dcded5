/*
 * Grabs pictures of the Form1 window and compares their pixels with the colours and twip
 * coordinates of the design. Design boxes and points become logical coordinates through TwipBox
 * and Twips, and WindowPicture turns those into device pixels at the picture's own ratio.
 * ExpectBar judges one bar, and ExpectExactlyLit runs it over the whole of AllBars, so a bar lit
 * by mistake fails just as a missing one does. A picture is a snapshot: each test builds its own
 * ShownForm1, brings it to the wanted state and only then grabs.
 */
#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QImage>
#include <QLineEdit>
#include <QScrollBar>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "panel/control_roles.h"
#include "test_support/recording_notice.h"
#include "test_support/recording_panel_view.h"
#include "tests/view/shown_form1.h"
#include "tests/view/window_probe.h"

namespace {

const WindowDesign& Design() {
  return Form1Design();
}

// The value is in 0x00BBGGRR order: 0x00FFC0C0 has blue FF, green C0 and red C0, so HexAt reads
// the bare background as #c0c0ff.
const QColor kBack = ScreenColour(0x00FFC0C0);

// ExpectExactlyLit checks only the bars joined here, so a new bar group has to be added to this
// list or its bars go unchecked.
std::vector<ShapeName> AllBars() {
  std::vector<ShapeName> bars;
  for (BarGroup group : {BarGroup(kServoLeftBars), BarGroup(kServoRightBars), BarGroup(kSonarBars),
                         BarGroup(kInfraredBars)})
    bars.insert(bars.end(), group.begin(), group.end());
  return bars;
}

// Searches the design by name and returns a reference into it, not a copy. An unknown name throws,
// which gtest reports as a failure of the running test.
const ShapeDesign& ShapeOf(ShapeName name) {
  for (const ShapeDesign& shape : Design().shapes)
    if (shape.name == name) return shape;
  throw std::logic_error("no such shape in the design");
}

std::string ShapeLabel(ShapeName name) {
  return "Shape" + std::to_string(static_cast<int>(name));
}

// Lit: the inside of the box (clear of its outline) shows the fill colour. Dark: nothing of
// the bar shows anywhere in its box. Pixels that a line, label or widget may cover are
// left out. Returns how many pixels were checked.
int ExpectBar(const WindowPicture& picture, ShapeName name, bool lit) {
  const ShapeDesign& shape = ShapeOf(name);
  const std::vector<QRectF> covered = CoveredAreas(Design());
  const QRectF box = TwipBox(shape.box);
  const QColor expected = lit ? ScreenColour(shape.fill_colour) : kBack;
  int checked = 0;
  int wrong = 0;
  QString first_wrong;
  // A lit bar is checked two logical pixels in from each side, because its outline has a colour of
  // its own. A dark bar is checked over its full box, so that a leftover outline counts as wrong
  // too.
  for (QPointF p : picture.PixelsIn(lit ? box.adjusted(2, 2, -2, -2) : box)) {
    if (IsCovered(covered, p)) continue;
    ++checked;
    // The counter is raised only when the colour differs, since && skips its right side otherwise.
    // Testing it before the increment keeps the first wrong pixel for the message while the rest
    // are just counted.
    if (picture.At(p) != expected && wrong++ == 0)
      first_wrong = QString("%1 at (%2, %3)").arg(picture.HexAt(p)).arg(p.x()).arg(p.y());
  }
  EXPECT_EQ(wrong, 0) << ShapeLabel(name) << (lit ? " lit" : " dark") << ": expected "
                      << Hex(expected).toStdString() << ", first wrong "
                      << first_wrong.toStdString();
  return checked;
}

void ExpectExactlyLit(const WindowPicture& picture, const std::set<ShapeName>& lit) {
  // A bar whose pixels were all covered would have nothing wrong and so pass unseen; asking for
  // more than zero checked pixels rules that out.
  for (ShapeName bar : AllBars()) EXPECT_GT(ExpectBar(picture, bar, lit.count(bar) != 0), 0);
}

}  // namespace

TEST(Form1Picture, GrabHasTheScreensPixelRatio) {
  ShownForm1 shown;
  const WindowPicture picture = Grab(shown.view.Window());
  // The expected ratio comes from QT_SCALE_FACTOR alone, which presumes a screen whose own ratio
  // is 1. With a factor of 2 the picture has to be twice the window's logical width and height.
  const double scale = qEnvironmentVariableIsEmpty("QT_SCALE_FACTOR")
                           ? 1.0
                           : qEnvironmentVariable("QT_SCALE_FACTOR").toDouble();
  EXPECT_DOUBLE_EQ(picture.dpr, scale);
  EXPECT_EQ(picture.image.size(), shown.view.Window().size() * scale);
}

TEST(Form1Picture, AfterLoadShowsTheDesignedColours) {
  ShownForm1 shown;
  const WindowPicture picture = Grab(shown.view.Window());

  // Between the controls: gaps between panels, empty panel areas, the bottom row.
  for (QPointF at : {Twips(5760, 2000), Twips(5760, 7000), Twips(3000, 1500), Twips(8000, 1000),
                     Twips(4500, 5300), Twips(9000, 8800), Twips(6000, 9450), Twips(11000, 9900),
                     Twips(6000, 4560)}) {
    EXPECT_EQ(picture.HexAt(at), Hex(kBack)) << "back colour at " << at.x() << ", " << at.y();
  }

  for (const LineDesign& line : Design().lines) {
    // The middle of a line may lie under a widget, so the probe is shifted across the line's width
    // to where the line itself shows.
    const QPointF at = LineProbe(Design(), line);
    EXPECT_EQ(picture.HexAt(at), Hex(ScreenColour(line.colour)))
        << line.name << " at " << at.x() << ", " << at.y();
  }

  for (const LabelDesign& label : Design().labels) {
    const QRectF box = TwipBox(label.box);
    // Two opposite corners are read, away from the middle of the label. The right and bottom edges
    // of a QRectF are the first coordinates outside it, so going back 3 reaches the third pixel
    // from the end, as going in 2 reaches the third from the start.
    for (QPointF at : {box.topLeft() + QPointF(2, 2), box.bottomRight() - QPointF(3, 3)}) {
      EXPECT_EQ(picture.HexAt(at), Hex(ScreenColour(0x008080FF))) << label.name << " background";
    }
  }

  for (const TextBoxDesign& box : Design().text_boxes) {
    const QRectF area = TwipBox(box.box);
    const QPointF at(area.left() + 3, area.center().y());
    EXPECT_EQ(picture.HexAt(at), Hex(ScreenColour(box.back_colour)))
        << "Text" << static_cast<int>(box.name) << " background";
  }

  // The centre marker and the pulse indicator are the only shapes shown after Load.
  EXPECT_EQ(picture.HexAt(TwipBox(ShapeOf(ShapeName::Shape1).box).center()), "#0000c0");
  EXPECT_EQ(picture.HexAt(TwipBox(ShapeOf(ShapeName::Shape61).box).center()), "#000000");
  ExpectExactlyLit(picture, {});
}

// The boxes get their design texts after their font and colours; each starts as a line edit made
// with its text would: the same picture, the caret at the end, nothing to undo, unmodified.
TEST(Form1Picture, EachBoxStartsAsALineEditMadeWithItsText) {
  ShownForm1 shown;
  for (const TextBoxDesign& design : Design().text_boxes) {
    const std::string name = "Text" + std::to_string(static_cast<int>(design.name));
    auto* box = shown.Find<QLineEdit>(name.c_str());
    ASSERT_NE(box, nullptr) << name;
    // As a child of the same window the twin inherits the window's font, which is not copied
    // below, so a box with another font would look different. It lives on the stack and is
    // destroyed at the end of each pass, before its parent, which removes it from the window's
    // children and avoids a second deletion.
    QLineEdit twin(QString::fromUtf8(design.text), &shown.view.Window());
    twin.setGeometry(box->geometry());
    twin.setAlignment(box->alignment());
    twin.setReadOnly(box->isReadOnly());
    twin.setPalette(box->palette());
    // A child added to a window that is already shown stays hidden until it is shown itself.
    twin.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(box->text(), twin.text()) << name;
    EXPECT_EQ(box->cursorPosition(), twin.cursorPosition()) << name;
    EXPECT_EQ(box->isUndoAvailable(), twin.isUndoAvailable()) << name;
    EXPECT_EQ(box->isModified(), twin.isModified()) << name;
    const QImage shown_box = box->grab().toImage();
    // Two null images compare equal, so a failed grab of both would otherwise pass the comparison
    // below.
    EXPECT_FALSE(shown_box.isNull()) << name;
    EXPECT_EQ(shown_box, twin.grab().toImage()) << name << ": the box looks unlike the line edit";
  }
}

TEST(Form1Picture, ShowsExactlyTheLitBars) {
  const std::set<ShapeName> none;
  std::set<ShapeName> all_bars;
  for (ShapeName bar : AllBars()) all_bars.insert(bar);
  const std::vector<std::pair<const char*, std::set<ShapeName>>> states = {
      {"five sonar bars", {kSonarBars.begin(), kSonarBars.begin() + 5}},
      {"every infrared bar", {kInfraredBars.begin(), kInfraredBars.end()}},
      {"servo left 3, right 10",
       [] {
         std::set<ShapeName> s(kServoLeftBars.begin(), kServoLeftBars.begin() + 3);
         s.insert(kServoRightBars.begin(), kServoRightBars.end());
         return s;
       }()},
      {"every bar", all_bars},
      {"dark again", none},
  };
  ShownForm1 shown;
  for (const auto& [name, lit] : states) {
    SCOPED_TRACE(name);
    // Each bar is set either way, so no state depends on the one before. Going from every bar to
    // none also proves that bars are hidden again.
    for (ShapeName bar : AllBars()) shown.view.SetVisible(bar, lit.count(bar) != 0);
    ExpectExactlyLit(Grab(shown.view.Window()), lit);
  }
}

// The bars that Form1's own handlers light after a servo move and a frame, as a recording
// view sees them, are the bars on screen.
TEST(Form1Picture, ShowsTheBarsTheHandlersLight) {
  // The brace list keeps the zero byte as data; a string made from a plain C literal would end
  // there.
  const std::string frame{char(150), char(0), char(40), char(20)};
  ShownForm1 shown;
  auto* servo = shown.Find<QScrollBar>("SERVO");
  ASSERT_NE(servo, nullptr);
  // Thirty single steps have to bring SERVO to 80, the value handed to the reference form below. A
  // change to the bar's starting value or step size in the design needs a matching change here.
  for (int i = 0; i < 30; ++i) servo->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  shown.MSComm1.Receive(frame);
  QCoreApplication::processEvents();

  CallLog log;
  RecordingPanelView expected(log);
  RecordingSerialPort port(log);
  RecordingNotice notice;
  Form1 reference(expected, port, notice);
  reference.Load();
  expected.value = 80;
  // The reference gets a single Change at the final value while the window went through thirty
  // steps, so the comparison relies on the bars following the last position only.
  reference.Change(ScrollBarName::SERVO);
  port.Receive(frame);

  std::set<ShapeName> lit;
  for (ShapeName bar : AllBars())
    if (expected.visible[ShapeIndex(bar)]) lit.insert(bar);
  // If the handlers lit nothing, a window that ignored them would match as well, so an empty set
  // ends the test.
  ASSERT_FALSE(lit.empty());
  const WindowPicture picture = Grab(shown.view.Window());
  ExpectExactlyLit(picture, lit);
  // Shape61 is not among the bars, so its fill is compared separately with the colour the handlers
  // gave it in the recording view.
  EXPECT_EQ(picture.HexAt(TwipBox(ShapeOf(ShapeName::Shape61).box).center()),
            Hex(ScreenColour(expected.fill[ShapeIndex(ShapeName::Shape61)])));
}

// Crossing a frame line or a bar, every device pixel is one of the colours meant to be
// there, never a blend: edges fall on device pixels at any pixel ratio.
TEST(Form1Picture, EdgesAreSharp) {
  ShownForm1 shown;
  // Bars are dark after Load, and the Shape14 crossing needs its bar on screen.
  for (ShapeName bar : kSonarBars) shown.view.SetVisible(bar, true);
  const WindowPicture picture = Grab(shown.view.Window());
  const QString blue = Hex(ScreenColour(0x00FF0000));

  struct Crossing {
    const char* what;
    QPointF from;
    QPointF to;
    std::set<QString> colours;
    QString counted;
    double logical_pixels;  // how many logical pixels of the counted colour the crossing meets
  };
  const std::vector<Crossing> crossings = {
      {"Line1(0), 5 px", Twips(1500, 20), Twips(1500, 220), {Hex(kBack), blue}, blue, 5},
      {"Line33(1), 10 px", Twips(9980, 1300), Twips(10150, 1300), {Hex(kBack), blue}, blue, 10},
      {"Line17, 3 px",
       Twips(5200, 8450),
       Twips(5200, 8620),
       {Hex(kBack), Hex(ScreenColour(0x000000FF))},
       Hex(ScreenColour(0x000000FF)),
       3},
      {"Shape14 across, outline 1 px a side",
       Twips(2830, 7800),
       Twips(3060, 7800),
       {Hex(kBack), "#000000", Hex(ScreenColour(0x0080FF80))},
       "#000000",
       2},
  };
  for (const Crossing& c : crossings) {
    int counted = 0;
    // The longest crossing is 230 twips, about 15.3 logical pixels, so a step is under 0.08 of a
    // pixel and no device pixel is jumped over at ordinary ratios.
    const QPointF step = (c.to - c.from) / 200;
    QPointF last(-1, -1);
    for (int i = 0; i <= 200; ++i) {
      const QPointF at = c.from + step * i;
      const QPointF device = at * picture.dpr;
      const QPointF pixel(std::floor(device.x()), std::floor(device.y()));
      // Many steps fall in the same device pixel; it must count once, or the widths below would
      // come out too large.
      if (pixel == last) continue;
      last = pixel;
      const QString colour = picture.HexAt(at);
      EXPECT_TRUE(c.colours.count(colour))
          << c.what << ": " << colour.toStdString() << " at " << at.x() << ", " << at.y();
      if (colour == c.counted) ++counted;
    }
    // The set of colours catches blends, and this count catches a wrong width: at ratio 2 the 5
    // pixels of Line1(0) have to give exactly 10 blue device pixels.
    EXPECT_EQ(counted, c.logical_pixels * picture.dpr) << c.what;
  }
}

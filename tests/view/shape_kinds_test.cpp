/*
 * Checks the pixels a shown Form1 window gives Shape61 for each outline kind. A table of probe
 * points and a table of kinds share one index order, and the expectation walks both, reading a
 * grabbed picture at each point and comparing it with the fill or the back colour. Each test opens
 * its own window, so no fill or kind carries over.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "tests/view/shown_form1.h"
#include "tests/view/window_probe.h"

namespace {

// Places inside the box of Shape61 (169 by 129 px) whose colour tells the six outline kinds
// apart, in pixels from the box's top-left corner or from the largest centred square's.
struct Probe {
  const char* where;
  double dx;  // from the box's left edge, or the square's with from_square
  double dy;  // from the box's top edge; -1 for the middle
  bool from_square;
};

// Three pixels in keeps a probe clear of the one-pixel outline.
constexpr std::array<Probe, 6> kProbes = {{
    {"box corner", 3, 3, false},
    {"box side, middle", 3, -1, false},
    {"square corner", 3, 3, true},
    {"square side, high", 3, 30, true},
    {"box side, high", 3, 30, false},
    {"centre", 84, -1, false},
}};

struct KindCase {
  std::int16_t kind;
  const char* name;
  std::array<bool, kProbes.size()> filled;
};

// No two rows are alike, so a wrong kind fails at some probe. Oval and circle differ at "square
// side, high": 23 px from the box's left and 30 down lies inside the oval but about 70 px from the
// centre, beyond the circle's radius of 64.5.
constexpr std::array<KindCase, 6> kKinds = {{
    {0, "rectangle", {true, true, true, true, true, true}},
    {1, "square", {false, false, true, true, false, true}},
    {2, "oval", {false, true, false, true, false, true}},
    {3, "circle", {false, false, false, false, false, true}},
    {4, "rounded rectangle", {false, true, true, true, true, true}},
    {5, "rounded square", {false, false, false, true, false, true}},
}};

QRectF PulseIndicatorBox() {
  for (const ShapeDesign& shape : Form1Design().shapes)
    if (shape.name == ShapeName::Shape61) return TwipBox(shape.box);
  throw std::logic_error("the design has no Shape61");
}

QPointF ProbePoint(const Probe& probe) {
  const QRectF box = PulseIndicatorBox();
  // The square's side is the box's height, so this needs a box at least as wide as high: 84.5 -
  // 64.5 puts it 20 px in.
  const double square_left = box.center().x() - box.height() / 2;
  const double x = (probe.from_square ? square_left : box.left()) + probe.dx;
  const double y = probe.dy < 0 ? box.center().y() : box.top() + probe.dy;
  return QPointF(x, y);
}

void ExpectKind(const WindowPicture& picture, const KindCase& kind, const QColor& fill) {
  for (std::size_t i = 0; i < kProbes.size(); ++i) {
    const QColor expected = kind.filled[i] ? fill : ScreenColour(0x00FFC0C0);
    EXPECT_EQ(picture.HexAt(ProbePoint(kProbes[i])), Hex(expected))
        << kind.name << ", " << kProbes[i].where;
  }
}

}  // namespace

TEST(Shape61, StartsAsABlackRoundedSquare) {
  ShownForm1 shown;
  ExpectKind(Grab(shown.view.Window()), kKinds[5], Qt::black);
}

TEST(Shape61, DrawsEachOutlineKindInRed) {
  ShownForm1 shown;
  // Red sits in the low byte. Set once, the fill has to survive every change of kind below.
  shown.view.SetFillColor(ShapeName::Shape61, 0x000000FF);
  for (const KindCase& kind : kKinds) {
    shown.view.SetShape(ShapeName::Shape61, kind.kind);
    ExpectKind(Grab(shown.view.Window()), kind, QColor(255, 0, 0));
  }
}

TEST(Shape61, OutlineIsThinAndDark) {
  ShownForm1 shown;
  shown.view.SetFillColor(ShapeName::Shape61, 0x0000FF00);
  shown.view.SetShape(ShapeName::Shape61, 0);
  const WindowPicture picture = Grab(shown.view.Window());
  const QRectF box = PulseIndicatorBox();
  const double y = box.center().y();
  // Half-pixel offsets aim at pixel centres: the first column inside is outline, the second fill.
  EXPECT_EQ(picture.HexAt({box.left() + 0.5, y}), "#000000");
  EXPECT_EQ(picture.HexAt({box.left() + 1.5, y}), "#00ff00");
  EXPECT_EQ(picture.HexAt({box.left() - 0.5, y}), Hex(ScreenColour(0x00FFC0C0)));
}

TEST(Shape61, RefusesAnUnknownKind) {
  ShownForm1 shown;
  // 6 and -1 lie just outside the valid 0 to 5.
  EXPECT_THROW(shown.view.SetShape(ShapeName::Shape61, 6), std::out_of_range);
  EXPECT_THROW(shown.view.SetShape(ShapeName::Shape61, -1), std::out_of_range);
}

/*
 * Tests that hold the design returned by Form1Design to the regularities of its own layout, with
 * no window opened. Shapes are looked up by name and compared with their neighbours in a bar group
 * or with their mirror partners. Lines are not looked up by name: the panel and number box tests
 * search the whole line table for those whose coordinates match an expected edge, then check or
 * count them. Positions are in twips, 15 to a pixel, while line widths are in pixels.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <set>
#include <string>
#include <vector>

#include "form/form1_design.h"
#include "panel/control_roles.h"
#include "panel/window_design.h"

// Checks of the design tables against the rules that tie their rows together, so that a
// mistyped number in one row shows up.

namespace {

// The searches below take begin() and end() from separate calls, so each call must yield the same
// object, not a fresh copy.
const WindowDesign& Design() {
  return Form1Design();
}

// Returns the first match as a reference into the design table. A missing name throws, which ends
// the calling test as failed.
const ShapeDesign& ShapeOf(ShapeName name) {
  for (const ShapeDesign& shape : Design().shapes)
    if (shape.name == name) return shape;
  throw std::logic_error("no such shape in the design");
}

int Bottom(const ShapeDesign& shape) {
  return shape.box.top + shape.box.height;
}

// Both steps are signed: a negative step_left runs the bars leftwards, and a negative step_height
// makes each bar shorter than the one before.
struct Staircase {
  const char* group;
  BarGroup bars;
  int step_left;    // from one bar to the next
  int step_height;  // usually; the exceptions below
  // Names the bar that a double step arrives at, not the one it leaves.
  std::set<ShapeName> double_step_into;
  int width;
};

}  // namespace

TEST(Form1Design, HasEveryShapeOnceAllVisibleAndSolid) {
  std::set<ShapeName> names;
  for (const ShapeDesign& shape : Design().shapes) {
    EXPECT_TRUE(names.insert(shape.name).second) << "twice: " << static_cast<int>(shape.name);
    EXPECT_TRUE(shape.visible);
    EXPECT_EQ(shape.fill_style, FillStyle::Solid);
    EXPECT_EQ(shape.kind, shape.name == ShapeName::Shape61 ? OutlineKind::RoundedSquare
                                                           : OutlineKind::Rectangle);
  }
  // The set holds distinct names only, so a repeated row cannot make up for a missing one.
  EXPECT_EQ(names.size(), static_cast<std::size_t>(kShapeCount));
  EXPECT_EQ(ShapeOf(ShapeName::Shape61).fill_colour, 0);
}

TEST(Form1Design, BarsFormTheirStaircasesWithLevelFeet) {
  const std::vector<Staircase> staircases = {
      {"ServoLeftBars", kServoLeftBars, -240, 120, {}, 135},
      {"ServoRightBars", kServoRightBars, 240, 120, {}, 135},
      {"InfraredBars", kInfraredBars, 240, -120, {ShapeName::Shape26, ShapeName::Shape32}, 135},
      {"SonarBars", kSonarBars, 240, 120, {}, 132},
  };
  for (const Staircase& s : staircases) {
    SCOPED_TRACE(s.group);
    // The first bar sets the foot level for its group. With level feet, a bar 120 taller than its
    // neighbour also starts 120 higher.
    const int feet = Bottom(ShapeOf(s.bars.front()));
    for (std::size_t i = 0; i < s.bars.size(); ++i) {
      const ShapeDesign& bar = ShapeOf(s.bars[i]);
      EXPECT_EQ(Bottom(bar), feet) << "bar " << i + 1;
      EXPECT_EQ(bar.box.width, s.width) << "bar " << i + 1;
      // The first bar has no predecessor, so only its foot and width are checked.
      if (i == 0) continue;
      const ShapeDesign& before = ShapeOf(s.bars[i - 1]);
      // Going into Shape26 the expected change is 2 * -120 = -240, while its left edge still moves
      // by the usual 240.
      const int step = s.double_step_into.count(bar.name) ? 2 * s.step_height : s.step_height;
      EXPECT_EQ(bar.box.left - before.box.left, s.step_left) << "bar " << i + 1;
      EXPECT_EQ(bar.box.height - before.box.height, step) << "bar " << i + 1;
    }
  }
}

TEST(Form1Design, ServoSidesMirrorAroundTheCentreMarker) {
  const ShapeDesign& marker = ShapeOf(kServoCentreMarker);
  for (std::size_t i = 0; i < kServoLeftBars.size(); ++i) {
    const ShapeDesign& left = ShapeOf(kServoLeftBars[i]);
    const ShapeDesign& right = ShapeOf(kServoRightBars[i]);
    // The marker's left edge must be the midpoint of the two left edges: with the marker at 3000,
    // bars at 2760 and 3240 add up to 6000. Comparing left edges is enough because the staircase
    // test holds both sides to the same width.
    EXPECT_EQ(left.box.left + right.box.left, 2 * marker.box.left) << "bar " << i + 1;
    EXPECT_EQ(left.box.top, right.box.top) << "bar " << i + 1;
    EXPECT_EQ(left.box.height, right.box.height) << "bar " << i + 1;
    EXPECT_EQ(left.fill_colour, right.fill_colour) << "bar " << i + 1;
  }
}

TEST(Form1Design, EachPanelIsFramedByFourBlueLinesUnderItsHeading) {
  for (const PanelDesign& panel : Design().panels) {
    SCOPED_TRACE(std::string(panel.title));
    std::set<std::string> sides;
    for (const LineDesign& line : Design().lines) {
      // A line may be stored from either end, so its ends are put in order before comparing.
      const int x_low = std::min(line.x1, line.x2), x_high = std::max(line.x1, line.x2);
      const int y_low = std::min(line.y1, line.y2), y_high = std::max(line.y1, line.y2);
      const bool across = x_low == panel.left && x_high == panel.right;
      const bool down = y_low == panel.top && y_high == panel.bottom;
      std::string side;
      if (across && y_low == y_high && y_low == panel.top) side = "top";
      if (across && y_low == y_high && y_low == panel.bottom) side = "bottom";
      if (down && x_low == x_high && x_low == panel.left) side = "left";
      if (down && x_low == x_high && x_low == panel.right) side = "right";
      // Lines that lie on no edge of this panel, or cover only part of one, are passed over.
      if (side.empty()) continue;
      // Colours are stored as 0x00BBGGRR, so this is pure blue and 0x000000FF is red.
      EXPECT_EQ(line.colour, 0x00FF0000) << line.name;
      EXPECT_EQ(line.width, 5) << line.name;
      // A second line on the same side fails here, and a side without a line leaves the count
      // below four.
      EXPECT_TRUE(sides.insert(side).second) << line.name;
    }
    EXPECT_EQ(sides.size(), 4u);
    const auto heading =
        std::find_if(Design().labels.begin(), Design().labels.end(),
                     [&](const LabelDesign& l) { return l.name == panel.heading_label; });
    // Stops the test before an end iterator is dereferenced.
    ASSERT_NE(heading, Design().labels.end());
    EXPECT_GT(heading->box.left, panel.left);
    EXPECT_LT(heading->box.left + heading->box.width, panel.right);
    EXPECT_GT(heading->box.top, panel.top);
  }
}

TEST(Form1Design, TabPositionsAreDistinctAndRunFrom0To12) {
  std::vector<int> tabs;
  for (const auto& c : Design().text_boxes) tabs.push_back(c.tab_index);
  for (const auto& c : Design().buttons) tabs.push_back(c.tab_index);
  for (const auto& c : Design().scroll_bars) tabs.push_back(c.tab_index);
  for (const auto& c : Design().labels) tabs.push_back(c.tab_index);
  std::sort(tabs.begin(), tabs.end());
  // Comparing the sorted list with 0 to 12 catches a duplicate, a gap and a wrong number of
  // controls at once.
  std::vector<int> expected(13);
  std::iota(expected.begin(), expected.end(), 0);
  EXPECT_EQ(tabs, expected);
}

// Each number box sits in a double frame: on each of its four sides a 10-pixel blue line
// outside it, and a 5-pixel red line along its edge (within 3 pixels, 45 twips), both as long
// as the side.
TEST(Form1Design, NumberBoxesSitInsideTheirDoubleFrames) {
  struct Side {
    const char* name;
    bool horizontal;
    int at;    // the edge's x or y
    int from;  // the edge's extent along it
    int to;
    int outwards;  // -1 towards smaller coordinates
  };
  for (TextBoxName name : {TextBoxName::Text1, TextBoxName::Text3, TextBoxName::Text4}) {
    SCOPED_TRACE("Text" + std::to_string(static_cast<int>(name)));
    const auto design = std::find_if(Design().text_boxes.begin(), Design().text_boxes.end(),
                                     [&](const TextBoxDesign& t) { return t.name == name; });
    ASSERT_NE(design, Design().text_boxes.end());
    const TwipRect& b = design->box;
    const std::vector<Side> sides = {
        {"top", true, b.top, b.left, b.left + b.width, -1},
        {"bottom", true, b.top + b.height, b.left, b.left + b.width, 1},
        {"left", false, b.left, b.top, b.top + b.height, -1},
        {"right", false, b.left + b.width, b.top, b.top + b.height, 1},
    };
    for (const Side& side : sides) {
      int outer = 0, inner = 0;
      for (const LineDesign& line : Design().lines) {
        const bool horizontal = line.y1 == line.y2;
        // Skips lines that do not run parallel to this side, slanted ones included.
        if (horizontal != side.horizontal || (!horizontal && line.x1 != line.x2)) continue;
        const int at = horizontal ? line.y1 : line.x1;
        const int from = horizontal ? std::min(line.x1, line.x2) : std::min(line.y1, line.y2);
        const int to = horizontal ? std::max(line.x1, line.x2) : std::max(line.y1, line.y2);
        // Each end may fall short of the corner by one pixel, 15 twips. A line that runs past the
        // corners also counts.
        const bool spans = from <= side.from + 15 && to >= side.to - 15;
        if (!spans) continue;
        // Distance from the edge, positive outside the box: for a top edge at 1000, a line at 900
        // gives (900 - 1000) * -1 = 100.
        const int beyond = (at - side.at) * side.outwards;
        // The blue line must lie more than 1 and less than 20 pixels outside, so one on the edge
        // itself does not count.
        if (line.width == 10 && line.colour == 0x00FF0000 && beyond > 15 && beyond < 300) ++outer;
        // The red line may lie on either side of the edge, hence the absolute distance.
        if (line.width == 5 && line.colour == 0x000000FF && std::abs(at - side.at) <= 45) ++inner;
      }
      EXPECT_EQ(outer, 1) << side.name;
      EXPECT_EQ(inner, 1) << side.name;
    }
  }
}

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "panel/bar_groups.h"
#include "platform/window_design.h"
#include "window/form1_design.h"

// Checks of the design tables against the rules that tie their rows together, so that a
// mistyped number in one row shows up.

namespace {

const WindowDesign& Design() {
  return Form1Design();
}

const ShapeDesign& ShapeOf(ShapeName name) {
  for (const ShapeDesign& shape : Design().shapes)
    if (shape.name == name) return shape;
  throw std::logic_error("no such shape in the design");
}

int Bottom(const ShapeDesign& shape) {
  return shape.box.top + shape.box.height;
}

struct Staircase {
  const char* group;
  BarGroup bars;
  int step_left;    // from one bar to the next
  int step_height;  // usually; the exceptions below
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
    EXPECT_EQ(shape.kind, shape.name == ShapeName::Shape61 ? 5 : 0);
  }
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
    const int feet = Bottom(ShapeOf(s.bars.front()));
    for (std::size_t i = 0; i < s.bars.size(); ++i) {
      const ShapeDesign& bar = ShapeOf(s.bars[i]);
      EXPECT_EQ(Bottom(bar), feet) << "bar " << i + 1;
      EXPECT_EQ(bar.box.width, s.width) << "bar " << i + 1;
      if (i == 0) continue;
      const ShapeDesign& before = ShapeOf(s.bars[i - 1]);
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
      const int x_low = std::min(line.x1, line.x2), x_high = std::max(line.x1, line.x2);
      const int y_low = std::min(line.y1, line.y2), y_high = std::max(line.y1, line.y2);
      const bool across = x_low == panel.left && x_high == panel.right;
      const bool down = y_low == panel.top && y_high == panel.bottom;
      std::string side;
      if (across && y_low == y_high && y_low == panel.top) side = "top";
      if (across && y_low == y_high && y_low == panel.bottom) side = "bottom";
      if (down && x_low == x_high && x_low == panel.left) side = "left";
      if (down && x_low == x_high && x_low == panel.right) side = "right";
      if (side.empty()) continue;
      EXPECT_EQ(line.colour, 0x00FF0000) << line.name;
      EXPECT_EQ(line.width, 5) << line.name;
      EXPECT_TRUE(sides.insert(side).second) << line.name;
    }
    EXPECT_EQ(sides.size(), 4u);
    const auto heading =
        std::find_if(Design().labels.begin(), Design().labels.end(),
                     [&](const LabelDesign& l) { return l.name == panel.heading_label; });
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
  std::vector<int> expected(13);
  for (int i = 0; i < 13; ++i) expected[i] = i;
  EXPECT_EQ(tabs, expected);
}

TEST(Form1Design, NumberBoxesSitInsideTheirDoubleFrames) {
  // The outer frame surrounds the box; the inner frame runs along its edges.
  const std::vector<std::pair<TextBoxName, TwipRect>> frames = {
      {TextBoxName::Text3, {2400, 5640, 1200, 720}},
      {TextBoxName::Text4, {10080, 960, 1080, 720}},
      {TextBoxName::Text1, {10080, 5400, 1080, 720}},
  };
  for (const auto& [name, frame] : frames) {
    const auto box = std::find_if(Design().text_boxes.begin(), Design().text_boxes.end(),
                                  [&](const TextBoxDesign& t) { return t.name == name; });
    ASSERT_NE(box, Design().text_boxes.end());
    EXPECT_GT(box->box.left, frame.left);
    EXPECT_GT(box->box.top, frame.top);
    EXPECT_LT(box->box.left + box->box.width, frame.left + frame.width);
    EXPECT_LT(box->box.top + box->box.height, frame.top + frame.height);
  }
}

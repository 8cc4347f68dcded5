/*
 * Copies the tables of a window design into vectors of its own and scales the copies in place,
 * leaving the design passed in untouched. The design handed out holds spans over those vectors, so
 * what is changed through the vectors shows in it; they must keep their size and live as long as
 * it does.
 */
#include "platform/qt_window/scaled_design.h"

#include <algorithm>
#include <cmath>

namespace {

template <typename T>
std::vector<T> Copy(std::span<const T> table) {
  return {table.begin(), table.end()};
}

}  // namespace

ScaledDesign::ScaledDesign(const WindowDesign& design, double factor)
    : factor_(factor),
      panels_(Copy(design.panels)),
      text_boxes_(Copy(design.text_boxes)),
      buttons_(Copy(design.buttons)),
      scroll_bars_(Copy(design.scroll_bars)),
      labels_(Copy(design.labels)),
      lines_(Copy(design.lines)),
      shapes_(Copy(design.shapes)),
      components_(Copy(design.components)),
      design_{design.window, panels_, text_boxes_, buttons_,   scroll_bars_,
              labels_,       lines_,  shapes_,     components_} {
  // Halves round away from zero: 125 twips at a factor of 0.5 become 63.
  const auto scale = [factor](int& twips) {
    twips = static_cast<int>(std::lround(twips * factor));
  };
  const auto scale_box = [&scale](TwipRect& box) {
    scale(box.left);
    scale(box.top);
    scale(box.width);
    scale(box.height);
  };
  WindowProperties& window = design_.window;
  scale(window.inner_width);
  scale(window.inner_height);
  // A hair more than the product, so that a factor meant to give a whole size gives it.
  window.font.points =
      std::max(1, static_cast<int>(std::floor(window.font.points * factor + 1e-9)));
  // Panels are given by their edges, so two that share an edge still share it after rounding. The
  // boxes below scale place and size apart: at 0.5, left 15 and width 15 become 8 and 8, ending at
  // 16.
  for (PanelDesign& panel : panels_) {
    scale(panel.left);
    scale(panel.top);
    scale(panel.right);
    scale(panel.bottom);
  }
  for (TextBoxDesign& box : text_boxes_) scale_box(box.box);
  for (ButtonDesign& button : buttons_) scale_box(button.box);
  for (ScrollBarDesign& bar : scroll_bars_) scale_box(bar.box);
  for (LabelDesign& label : labels_) scale_box(label.box);
  for (ShapeDesign& shape : shapes_) scale_box(shape.box);
  for (ComponentDesign& component : components_) {
    scale(component.left);
    scale(component.top);
  }
  for (LineDesign& line : lines_) {
    scale(line.x1);
    scale(line.y1);
    scale(line.x2);
    scale(line.y2);
    line.width = std::max(1, static_cast<int>(std::lround(line.width * factor)));
  }
}

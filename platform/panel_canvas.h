#pragma once

#include <QWidget>
#include <array>
#include <cstdint>

#include "platform/control_names.h"
#include "platform/window_design.h"

// The window's drawing surface, under every other control: the back colour, then the
// shapes, lines and labels of the design, painted from their tables. Keeps the state that
// the program changes at run time (each shape's Visible, Shape and FillColor) and repaints
// only the area a change touches; Qt merges those updates into the next paint.
class PanelCanvas final : public QWidget {
 public:
  PanelCanvas(const WindowDesign& design, QWidget* parent);

  void SetVisible(ShapeName shape, bool visible);
  void SetShape(ShapeName shape, std::int16_t kind);
  void SetFillColor(ShapeName shape, DesignColour colour);

  // The surface is persistent (AutoRedraw) and the program draws nothing on it, so
  // clearing it leaves the back colour under the lines, shapes and labels.
  void Clear();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  struct ShapeState {
    const ShapeDesign* design = nullptr;
    bool visible = false;
    std::int16_t kind = 0;
    DesignColour fill_colour = 0;
  };

  ShapeState& State(ShapeName shape);
  void RepaintShape(const ShapeState& shape);

  const WindowDesign& design_;
  std::array<ShapeState, kShapeCount> shapes_{};
};

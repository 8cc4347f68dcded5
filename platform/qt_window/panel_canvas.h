#pragma once

#include <QWidget>
#include <array>
#include <cstdint>

#include "platform/interfaces/control_names.h"
#include "platform/interfaces/window_design.h"

// The window's drawing surface, under every other control: the back colour, then the
// shapes, lines and labels of the design, painted from their tables. Keeps the state that
// the program changes at run time (each shape's Visible, Shape and FillColor). A write only
// marks its shape as changed; RepaintChanged asks Qt for one repaint of the changed areas,
// since an update per write costs more than the write itself at high data rates.
class PanelCanvas final : public QWidget {
 public:
  PanelCanvas(const WindowDesign& design, QWidget* parent);

  // Here, to be inlined: the bar graphs write 39 shapes a frame, ten a received byte.
  void SetVisible(ShapeName shape, bool visible) {
    ShapeState& state = State(shape);
    // No branch on whether the bar flips: that follows readings that jump about.
    changed_ |= std::uint64_t{state.visible != visible} << ShapeIndex(shape);
    state.visible = visible;
  }
  void SetShape(ShapeName shape, std::int16_t kind);
  void SetFillColor(ShapeName shape, DesignColour colour);

  bool HasChanges() const { return changed_ != 0; }
  // Repaints the area of every shape changed since the last call, in one update.
  void RepaintChanged();

  // The surface is persistent (AutoRedraw) and the program draws nothing on it, so
  // clearing it leaves the back colour under the lines, shapes and labels.
  void Clear();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  struct ShapeState {
    const ShapeDesign* design = nullptr;
    bool visible = false;
    OutlineKind kind = OutlineKind::Rectangle;
    DesignColour fill_colour = 0;
  };

  ShapeState& State(ShapeName shape) {
    const std::size_t index = ShapeIndex(shape);
    if (index >= kShapeCount) NoSuchShape();
    return shapes_[index];
  }
  [[noreturn]] static void NoSuchShape();

  const WindowDesign& design_;
  std::array<ShapeState, kShapeCount> shapes_{};
  // A bit for each shape index: changed since the last repaint.
  std::uint64_t changed_ = 0;
  static_assert(kShapeCount <= 64);
};

#pragma once

#include <QWidget>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "panel/control_names.h"
#include "panel/window_design.h"
#include "platform/qt_window/shape_pixels.h"

// The window's drawing surface, under every other control: the back colour, then the
// shapes, lines and labels of the design, painted from their tables. Keeps the state that
// the program changes at run time (each shape's Visible, Shape and FillColor). A write only
// stores the new state; RepaintChanged compares each shape with how it was last repainted and
// asks Qt for one repaint of the areas that differ, since an update per write costs more than
// the write itself at high data rates. A shape whose outline or fill the program changes is
// drawn from its ShapePixels where it lies on the bare back colour, and a new fill alone
// repaints only the pixels that show the fill.
class PanelCanvas final : public QWidget {
 public:
  // Shapes take the state their design gives them; the canvas is laid out by LayOut.
  PanelCanvas(const WindowDesign& design, QWidget* parent);

  // Paints from this design from now on (the one it was built from, or that drawn smaller),
  // which must outlive the canvas or the next LayOut. The shapes' state is kept.
  void LayOut(const WindowDesign& design);

  // Here, to be inlined: the bar graphs write 39 shapes a frame, ten a received byte. A plain
  // store, with no branch on whether the bar flips (that follows readings that jump about)
  // and no change mask to update, whose read-modify-write chained one write to the next.
  void SetVisible(ShapeName shape, bool visible) { State(shape).visible = visible; }
  void SetShape(ShapeName shape, std::int16_t kind) {
    if (kind < 0 || kind > static_cast<std::int16_t>(kLastOutlineKind)) NoSuchKind(shape, kind);
    State(shape).kind = static_cast<OutlineKind>(kind);
  }
  void SetFillColor(ShapeName shape, DesignColour colour) { State(shape).fill_colour = colour; }

  // The shape looks other than at the last RepaintChanged (or, before that, as designed).
  bool LooksChanged(ShapeName shape) const { return LooksChanged(ShapeIndex(shape)); }
  // Repaints the area of every shape that looks changed, in one update.
  void RepaintChanged();

  // How a shape looks on screen: as the last RepaintChanged showed it.
  bool ShownVisible(ShapeName shape) const { return repainted_[ShapeIndex(shape)].visible; }
  OutlineKind ShownKind(ShapeName shape) const { return repainted_[ShapeIndex(shape)].kind; }
  DesignColour ShownFillColour(ShapeName shape) const {
    return repainted_[ShapeIndex(shape)].fill_colour;
  }
  const ShapeDesign& DesignOf(ShapeName shape) const { return *shapes_[ShapeIndex(shape)].design; }
  const WindowDesign& Design() const { return *design_; }

  // The surface is persistent (AutoRedraw) and the program draws nothing on it, so
  // clearing it leaves the back colour under the lines, shapes and labels.
  void Clear();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  struct ShapeState {
    const ShapeDesign* design = nullptr;
    // The pixels any outline kind of the shape may touch.
    QRect area;
    bool visible = false;
    OutlineKind kind = OutlineKind::Rectangle;
    DesignColour fill_colour = 0;
  };
  // What the last RepaintChanged showed of a shape.
  struct RepaintedLook {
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
  [[noreturn]] static void NoSuchKind(ShapeName shape, std::int16_t kind);
  bool LooksChanged(std::size_t index) const;
  // Where the repaint of a changed shape must reach, from how it was last repainted.
  QRegion ChangedArea(std::size_t index, double device_pixel_ratio);
  void KeepPixels(std::size_t index);

  const WindowDesign* design_;
  std::array<ShapeState, kShapeCount> shapes_{};
  std::array<RepaintedLook, kShapeCount> repainted_{};
  // Shapes on the bare back colour, overlapping no other shape's area.
  std::array<bool, kShapeCount> alone_{};
  std::array<std::unique_ptr<ShapePixels>, kShapeCount> pixels_;
  // What each line and label of the design paints, in their order.
  std::vector<QRect> line_areas_;
  std::vector<QRect> label_areas_;
};

/*
 * Paints the window's shapes, lines and labels from the design plus each shape's current state.
 * The setters store a new value and mark a visible shape in changed_; RepaintChanged gathers the
 * marks into one region and asks Qt for a repaint. paintEvent then draws from the state as it
 * stands at that moment.
 */
#include "platform/panel_canvas.h"

#include <QPaintEvent>
#include <QPainter>
#include <stdexcept>
#include <string>

#include "platform/panel_canvas_painting.h"
#include "platform/qt_view_colour.h"
#include "platform/qt_view_geometry.h"

namespace {

constexpr std::int16_t kLastShapeKind = 5;

// A pixel more on each side takes in the antialiased rim of rounded outlines.
QRect PaintedArea(const ShapeDesign& shape) {
  // Rounds outwards first: edges at 10.4 and 20.6 become 10 and 21, then 9 and 22.
  return PixelRect(shape.box).toAlignedRect().adjusted(-1, -1, 1, 1);
}

}  // namespace

PanelCanvas::PanelCanvas(const WindowDesign& design, QWidget* parent)
    : QWidget(parent), design_(design) {
  // Qt then skips erasing the background, so paintEvent must fill the exposed area itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::NoFocus);
  for (const ShapeDesign& shape : design_.shapes) {
    // Points into the design's shape table, which must therefore outlive the canvas.
    shapes_[ShapeIndex(shape.name)] = {&shape, shape.visible, shape.kind, shape.fill_colour};
  }
  // A shape absent from the design would leave a null pointer for RepaintChanged to dereference.
  for (int i = 0; i < kShapeCount; ++i) {
    if (shapes_[i].design == nullptr) {
      throw std::logic_error("the window design has no Shape" + std::to_string(i + 1));
    }
  }
}

void PanelCanvas::SetShape(ShapeName shape, std::int16_t kind) {
  if (kind < 0 || kind > kLastShapeKind) {
    throw std::out_of_range("Shape" + std::to_string(static_cast<int>(shape)) +
                            ": no outline kind " + std::to_string(kind));
  }
  ShapeState& state = State(shape);
  if (state.kind == kind) return;
  state.kind = kind;
  // A hidden shape has nothing on screen to renew, so its new kind is only stored.
  if (state.visible) changed_.set(ShapeIndex(shape));
}

void PanelCanvas::SetFillColor(ShapeName shape, DesignColour colour) {
  ShapeState& state = State(shape);
  if (state.fill_colour == colour) return;
  state.fill_colour = colour;
  if (state.visible) changed_.set(ShapeIndex(shape));
}

void PanelCanvas::Clear() {
  update();
}

void PanelCanvas::NoSuchShape() {
  throw std::out_of_range("no such shape");
}

void PanelCanvas::RepaintChanged() {
  if (changed_.none()) return;
  QRegion area;
  for (int i = 0; i < kShapeCount; ++i)
    if (changed_.test(i)) area += PaintedArea(*shapes_[i].design);
  changed_.reset();
  update(area);
}

void PanelCanvas::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  const double dpr = painter.device()->devicePixelRatioF();
  painter.fillRect(event->rect(), ToQColor(design_.window.back_colour));
  for (const ShapeDesign& design : design_.shapes) {
    const ShapeState& shape = shapes_[ShapeIndex(design.name)];
    const QRectF box = PixelRect(design.box);
    // The fill has wiped the exposed area, so each visible shape touching it is redrawn, changed
    // or not.
    if (!shape.visible || !event->region().intersects(PaintedArea(design))) continue;
    PaintShape(painter, box, shape.kind, ToQColor(shape.fill_colour),
               design.fill_style == FillStyle::Solid, dpr);
  }
  // Lines over the shapes: each axis stays whole where it crosses the feet of its bars.
  for (const LineDesign& line : design_.lines) PaintLine(painter, line, dpr);
  for (const LabelDesign& label : design_.labels) PaintLabel(painter, label, dpr);
}

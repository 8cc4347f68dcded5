#include "platform/qt_window/panel_canvas.h"

#include <QPaintEvent>
#include <QPainter>
#include <stdexcept>
#include <string>

#include "platform/qt_window/panel_canvas_painting.h"
#include "platform/qt_window/view_colour.h"
#include "platform/qt_window/view_geometry.h"

namespace {

// A pixel more on each side takes in the antialiased rim of rounded outlines.
QRect PaintedArea(const TwipRect& box) {
  return PixelRect(box).toAlignedRect().adjusted(-1, -1, 1, 1);
}

// A line's band, its ends and caps half its width past the end points, and the antialiased
// rim of a slanting line.
QRect PaintedArea(const LineDesign& line) {
  const QPointF from(TwipsToPixels(line.x1), TwipsToPixels(line.y1));
  const QPointF to(TwipsToPixels(line.x2), TwipsToPixels(line.y2));
  const double reach = line.width / 2.0 + 1;
  return QRectF(from, to).normalized().adjusted(-reach, -reach, reach, reach).toAlignedRect();
}

}  // namespace

PanelCanvas::PanelCanvas(const WindowDesign& design, QWidget* parent)
    : QWidget(parent), design_(design) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::NoFocus);
  for (const ShapeDesign& shape : design_.shapes) {
    shapes_[ShapeIndex(shape.name)] = {&shape, shape.visible, shape.kind, shape.fill_colour};
    repainted_[ShapeIndex(shape.name)] = {shape.visible, shape.kind, shape.fill_colour};
  }
  for (std::size_t i = 0; i < kShapeCount; ++i) {
    if (shapes_[i].design == nullptr) {
      throw std::logic_error("the window design has no Shape" + std::to_string(i + 1));
    }
  }
}

void PanelCanvas::SetShape(ShapeName shape, std::int16_t kind) {
  if (kind < 0 || kind > static_cast<std::int16_t>(kLastOutlineKind)) {
    throw std::out_of_range("Shape" + std::to_string(static_cast<int>(shape)) +
                            ": no outline kind " + std::to_string(kind));
  }
  State(shape).kind = static_cast<OutlineKind>(kind);
}

void PanelCanvas::SetFillColor(ShapeName shape, DesignColour colour) {
  State(shape).fill_colour = colour;
}

// A hidden shape's outline and colour show only once it is visible again.
bool PanelCanvas::LooksChanged(std::size_t index) const {
  const ShapeState& now = shapes_[index];
  const RepaintedLook& shown = repainted_[index];
  if (now.visible != shown.visible) return true;
  return now.visible && (now.kind != shown.kind || now.fill_colour != shown.fill_colour);
}

void PanelCanvas::Clear() {
  update();
}

void PanelCanvas::NoSuchShape() {
  throw std::out_of_range("no such shape");
}

void PanelCanvas::RepaintChanged() {
  QRegion area;
  for (std::size_t i = 0; i < kShapeCount; ++i) {
    if (!LooksChanged(i)) continue;
    const ShapeState& now = shapes_[i];
    repainted_[i] = {now.visible, now.kind, now.fill_colour};
    area += PaintedArea(now.design->box);
  }
  if (!area.isEmpty()) update(area);
}

void PanelCanvas::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  const double dpr = painter.device()->devicePixelRatioF();
  painter.fillRect(event->rect(), ToQColor(design_.window.back_colour));
  for (const ShapeDesign& design : design_.shapes) {
    const ShapeState& shape = shapes_[ShapeIndex(design.name)];
    const QRectF box = PixelRect(design.box);
    if (!shape.visible || !event->region().intersects(PaintedArea(design.box))) continue;
    PaintShape(painter, box, shape.kind, ToQColor(shape.fill_colour),
               design.fill_style == FillStyle::Solid, dpr);
  }
  // Lines over the shapes: each axis stays whole where it crosses the feet of its bars.
  // Only what the repaint touches is drawn: a refresh that shows new bars would otherwise lay
  // out every label's text again.
  for (const LineDesign& line : design_.lines)
    if (event->region().intersects(PaintedArea(line))) PaintLine(painter, line, dpr);
  for (const LabelDesign& label : design_.labels)
    if (event->region().intersects(PaintedArea(label.box))) PaintLabel(painter, label, dpr);
}

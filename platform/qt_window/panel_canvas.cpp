#include "platform/qt_window/panel_canvas.h"

#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "platform/qt_window/design_drawing.h"

namespace {

// A pixel more on each side takes in the antialiased rim of rounded outlines.
QRect PaintedArea(const TwipRect& box) {
  return PixelRect(box).toAlignedRect().adjusted(-1, -1, 1, 1);
}

// Straight edges are painted on device pixels within the box's pixels where those are whole
// device pixels; the bar graphs flip several such shapes a refresh.
QRect PaintedArea(const TwipRect& box, OutlineKind kind, double device_pixel_ratio) {
  const bool straight = kind == OutlineKind::Rectangle || kind == OutlineKind::Square;
  if (straight && device_pixel_ratio == std::round(device_pixel_ratio))
    return PixelRect(box).toAlignedRect();
  return PaintedArea(box);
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
    : QWidget(parent), design_(&design) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::NoFocus);
  for (const ShapeDesign& shape : design.shapes) {
    shapes_[ShapeIndex(shape.name)] = {&shape, {}, shape.visible, shape.kind, shape.fill_colour};
    repainted_[ShapeIndex(shape.name)] = {shape.visible, shape.kind, shape.fill_colour};
  }
  for (std::size_t i = 0; i < kShapeCount; ++i) {
    if (shapes_[i].design == nullptr) {
      throw std::logic_error("the window design has no Shape" + std::to_string(i + 1));
    }
  }
}

void PanelCanvas::LayOut(const WindowDesign& design) {
  design_ = &design;
  for (const ShapeDesign& shape : design.shapes) {
    ShapeState& state = shapes_[ShapeIndex(shape.name)];
    state.design = &shape;
    state.area = PaintedArea(shape.box);
    pixels_[ShapeIndex(shape.name)].reset();
  }
  for (std::size_t i = 0; i < kShapeCount; ++i) {
    alone_[i] = std::none_of(shapes_.begin(), shapes_.end(), [&](const ShapeState& other) {
      return &other != &shapes_[i] && shapes_[i].area.intersects(other.area);
    });
  }
  line_areas_.clear();
  label_areas_.clear();
  for (const LineDesign& line : design.lines) line_areas_.push_back(PaintedArea(line));
  for (const LabelDesign& label : design.labels) label_areas_.push_back(PaintedArea(label.box));
  update();
}

void PanelCanvas::NoSuchKind(ShapeName shape, std::int16_t kind) {
  throw std::out_of_range("Shape" + std::to_string(static_cast<int>(shape)) + ": no outline kind " +
                          std::to_string(kind));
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
  const double dpr = devicePixelRatioF();
  QRegion area;
  for (std::size_t i = 0; i < kShapeCount; ++i) {
    if (!LooksChanged(i)) continue;
    area += ChangedArea(i, dpr);
    const ShapeState& now = shapes_[i];
    repainted_[i] = {now.visible, now.kind, now.fill_colour};
  }
  if (!area.isEmpty()) update(area);
}

QRegion PanelCanvas::ChangedArea(std::size_t index, double dpr) {
  const ShapeState& now = shapes_[index];
  const RepaintedLook& shown = repainted_[index];
  if (now.kind != shown.kind || now.fill_colour != shown.fill_colour) KeepPixels(index);
  if (pixels_[index] && now.visible && shown.visible)
    return pixels_[index]->ChangeArea(shown.kind, now.kind, dpr);
  const TwipRect& box = now.design->box;
  return QRegion(PaintedArea(box, shown.kind, dpr)) + PaintedArea(box, now.kind, dpr);
}

void PanelCanvas::KeepPixels(std::size_t index) {
  if (pixels_[index] || !alone_[index]) return;
  const ShapeDesign& design = *shapes_[index].design;
  pixels_[index] = std::make_unique<ShapePixels>(shapes_[index].area, PixelRect(design.box),
                                                 design.fill_style == FillStyle::Solid,
                                                 ToQColor(design_->window.back_colour));
}

void PanelCanvas::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  const double dpr = painter.device()->devicePixelRatioF();
  const QRegion& region = event->region();
  // A shape drawn from its pixels lays in its whole area, back colour and all.
  std::array<ShapePixels*, kShapeCount> from_pixels{};
  QRegion back = region;
  for (std::size_t i = 0; i < kShapeCount; ++i) {
    const ShapeState& shape = shapes_[i];
    if (!pixels_[i] || !shape.visible || !region.intersects(shape.area) ||
        !pixels_[i]->CanDraw(shape.kind, dpr))
      continue;
    from_pixels[i] = pixels_[i].get();
    back -= shape.area;
  }
  const QColor back_colour = ToQColor(design_->window.back_colour);
  if (back == region) {
    painter.fillRect(event->rect(), back_colour);
  } else {
    for (const QRect& rect : back) painter.fillRect(rect, back_colour);
  }
  for (const ShapeDesign& design : design_->shapes) {
    const ShapeState& shape = shapes_[ShapeIndex(design.name)];
    const QColor fill = ToQColor(shape.fill_colour);
    if (ShapePixels* pixels = from_pixels[ShapeIndex(design.name)]) {
      pixels->Draw(painter, shape.kind, fill, dpr, region);
      continue;
    }
    if (!shape.visible || !region.intersects(shape.area)) continue;
    PaintShape(painter, PixelRect(design.box), shape.kind, fill,
               design.fill_style == FillStyle::Solid, dpr);
  }
  // Lines over the shapes: each axis stays whole where it crosses the feet of its bars.
  // Only what the repaint touches is drawn: a refresh that shows new bars would otherwise lay
  // out every label's text again.
  for (std::size_t i = 0; i < line_areas_.size(); ++i)
    if (region.intersects(line_areas_[i])) PaintLine(painter, design_->lines[i], dpr);
  for (std::size_t i = 0; i < label_areas_.size(); ++i)
    if (region.intersects(label_areas_[i])) PaintLabel(painter, design_->labels[i], dpr);
}

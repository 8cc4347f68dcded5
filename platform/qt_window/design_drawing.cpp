/*
 * Paints the design's shapes, lines and labels, converting twips to logical pixels and snapping
 * straight edges to device pixels. PaintShape only picks the inks and leaves the work to
 * PaintShapeInks. Straight edges become plain fills without antialiasing, while curves and slanted
 * lines are stroked with it. Changes to the painter's state sit between save and restore, so one
 * drawing does not affect the next.
 */
#include "platform/qt_window/design_drawing.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace {

// The toolkit's default shape outline: thin and dark.
const QColor kOutlineColour = Qt::black;

// Rounded corners take this share of the shorter side as their radius.
constexpr double kCornerRadiusShare = 1.0 / 6.0;

bool IsSquareKind(OutlineKind kind) {
  return kind == OutlineKind::Square || kind == OutlineKind::Circle ||
         kind == OutlineKind::RoundedSquare;
}

QRectF CentredSquare(const QRectF& box) {
  // A box 100 wide and 60 high gives a square of 60 that starts 20 in from the left.
  const double side = std::min(box.width(), box.height());
  QRectF square(0, 0, side, side);
  square.moveCenter(box.center());
  return square;
}

// A frame of the given thickness along the inside of outer.
void FillFrame(QPainter& painter, const QRectF& outer, double thickness, const QColor& colour) {
  QPainterPath frame;
  // The inner rectangle lies inside both paths, so the odd-even rule leaves it as a hole.
  frame.setFillRule(Qt::OddEvenFill);
  frame.addRect(outer);
  frame.addRect(outer.adjusted(thickness, thickness, -thickness, -thickness));
  painter.fillPath(frame, colour);
}

}  // namespace

void PaintShape(QPainter& painter, const QRectF& box, OutlineKind kind, const QColor& fill,
                bool filled, double device_pixel_ratio) {
  PaintShapeInks(painter, box, kind,
                 {filled ? std::optional<QColor>(fill) : std::nullopt, kOutlineColour},
                 device_pixel_ratio);
}

void PaintShapeInks(QPainter& painter, const QRectF& box, OutlineKind kind, const ShapeInks& inks,
                    double device_pixel_ratio) {
  // Snapping follows centring, which can itself produce fractions: in a box 10 by 5 the square
  // runs from 2.5 to 7.5, and at ratio 1 snaps to 3 and 8.
  const QRectF area =
      SnapToDevice(IsSquareKind(kind) ? CentredSquare(box) : box, device_pixel_ratio);
  // At ratio 1.5 this is 2 device pixels, or 1.33 logical ones.
  const double outline = HairlineWidth(device_pixel_ratio);
  painter.save();
  if (kind == OutlineKind::Rectangle || kind == OutlineKind::Square) {
    // Straight edges on pixel boundaries need no antialiasing.
    painter.setRenderHint(QPainter::Antialiasing, false);
    if (inks.fill) painter.fillRect(area, *inks.fill);
    if (inks.outline) FillFrame(painter, area, outline, *inks.outline);
  } else {
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(inks.outline ? QPen(*inks.outline, outline) : QPen(Qt::NoPen));
    painter.setBrush(inks.fill ? QBrush(*inks.fill) : QBrush(Qt::NoBrush));
    // A pen straddles its path, so the path moves in by half the outline to keep the stroke inside
    // the area: 0 to 20 becomes 0.5 to 19.5 for an outline of 1.
    const QRectF path = area.adjusted(outline / 2, outline / 2, -outline / 2, -outline / 2);
    if (kind == OutlineKind::Oval || kind == OutlineKind::Circle) {
      painter.drawEllipse(path);
    } else {
      // An area 60 by 30 gets a radius of 5.
      const double radius = std::min(area.width(), area.height()) * kCornerRadiusShare;
      painter.drawRoundedRect(path, radius, radius);
    }
  }
  painter.restore();
}

void PaintLine(QPainter& painter, const LineDesign& line, double device_pixel_ratio) {
  const QColor colour = ToQColor(line.colour);
  const QPointF from(TwipsToPixels(line.x1), TwipsToPixels(line.y1));
  const QPointF to(TwipsToPixels(line.x2), TwipsToPixels(line.y2));
  // The width is already in pixels, unlike the end points, which are in twips.
  const double half = line.width / 2.0;
  painter.save();
  if (from.x() == to.x() || from.y() == to.y()) {
    // Upright lines are sharp rectangles; their ends reach half the width past each end
    // point so that the sides of a frame close at the corners.
    const QRectF band = QRectF(from, to).normalized().adjusted(-half, -half, half, half);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillRect(SnapToDevice(band, device_pixel_ratio), colour);
  } else {
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(colour, line.width, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(from, to);
  }
  painter.restore();
}

void PaintLabel(QPainter& painter, const LabelDesign& label, double device_pixel_ratio) {
  const QRectF box = SnapToDevice(PixelRect(label.box), device_pixel_ratio);
  if (label.opaque) painter.fillRect(box, ToQColor(label.back_colour));
  const Qt::Alignment horizontal = label.alignment == TextAlignment::Centre  ? Qt::AlignHCenter
                                   : label.alignment == TextAlignment::Right ? Qt::AlignRight
                                                                             : Qt::AlignLeft;
  painter.save();
  painter.setPen(ToQColor(label.fore_colour));
  // Cuts off a caption too long for its box; restore lifts the clip again.
  painter.setClipRect(box);
  painter.drawText(box, static_cast<int>((horizontal | Qt::AlignVCenter).toInt()),
                   QString::fromUtf8(label.caption));
  painter.restore();
}

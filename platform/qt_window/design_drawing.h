#pragma once

#include <QColor>
#include <QRect>
#include <QRectF>
#include <algorithm>
#include <cmath>
#include <optional>

#include "panel/window_design.h"

class QPainter;

// The window's design as Qt draws it: its colours, its twips as pixels, and the painting of its
// shapes, lines and labels in logical pixels, sharp at the painter's device pixel ratio.

// Design colours are 0x00BBGGRR: red in the low byte, blue in the high one.
inline QColor ToQColor(DesignColour colour) {
  return QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
}

// A twip is 1/1440 inch; at the toolkit's 96 logical dots per inch that is 15 twips a pixel.
inline constexpr double kTwipsPerPixel = 15.0;

inline constexpr double TwipsToPixels(double twips) {
  return twips / kTwipsPerPixel;
}

inline int TwipsToWholePixels(double twips) {
  return static_cast<int>(std::lround(TwipsToPixels(twips)));
}

// The design's box in logical pixels, fractions kept.
inline QRectF PixelRect(const TwipRect& box) {
  return QRectF(TwipsToPixels(box.left), TwipsToPixels(box.top), TwipsToPixels(box.width),
                TwipsToPixels(box.height));
}

// Widgets take whole logical pixels. Each edge is rounded on its own, so boxes that meet in
// the design still meet on screen.
inline QRect WidgetRect(const TwipRect& box) {
  const int left = TwipsToWholePixels(box.left);
  const int top = TwipsToWholePixels(box.top);
  const int right = TwipsToWholePixels(box.left + box.width);
  const int bottom = TwipsToWholePixels(box.top + box.height);
  return QRect(left, top, right - left, bottom - top);
}

// Moves each edge to the nearest device pixel so that a fill covers whole pixels and stays
// sharp at any device pixel ratio.
inline QRectF SnapToDevice(const QRectF& rect, double device_pixel_ratio) {
  const auto snap = [device_pixel_ratio](double v) {
    return std::round(v * device_pixel_ratio) / device_pixel_ratio;
  };
  return QRectF(QPointF(snap(rect.left()), snap(rect.top())),
                QPointF(snap(rect.right()), snap(rect.bottom())));
}

// One logical pixel, as a whole number of device pixels.
inline double HairlineWidth(double device_pixel_ratio) {
  return std::max(1.0, std::round(device_pixel_ratio)) / device_pixel_ratio;
}

// A shape inside its box. Unfilled, the inside stays transparent.
void PaintShape(QPainter& painter, const QRectF& box, OutlineKind kind, const QColor& fill,
                bool filled, double device_pixel_ratio);

// What of a shape is painted: the fill and the outline, each in its own colour or left out.
// Leaving one out does not move the other: both keep the places they have in PaintShape.
struct ShapeInks {
  std::optional<QColor> fill;
  std::optional<QColor> outline;
};
void PaintShapeInks(QPainter& painter, const QRectF& box, OutlineKind kind, const ShapeInks& inks,
                    double device_pixel_ratio);

void PaintLine(QPainter& painter, const LineDesign& line, double device_pixel_ratio);

void PaintLabel(QPainter& painter, const LabelDesign& label, double device_pixel_ratio);

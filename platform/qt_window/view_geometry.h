#pragma once

#include <QRect>
#include <QRectF>
#include <algorithm>
#include <cmath>

#include "panel/window_design.h"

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

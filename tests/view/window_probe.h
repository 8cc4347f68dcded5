#pragma once

#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QScreen>
#include <QString>
#include <QWidget>
#include <cmath>
#include <vector>

#include "panel/window_design.h"

// Reads a picture of the window in the design's terms: twips in, screen colours out. Kept
// apart from the view's own helpers so that a wrong conversion there shows up here.

inline QPointF Twips(double x, double y) {
  return QPointF(x / 15.0, y / 15.0);
}

inline QRectF TwipBox(const TwipRect& box) {
  return QRectF(Twips(box.left, box.top), Twips(box.left + box.width, box.top + box.height));
}

// 0x00BBGGRR as the screen shows it.
inline QColor ScreenColour(DesignColour colour) {
  return QColor((colour >> 0) & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
}

inline QString Hex(const QColor& colour) {
  return colour.name(QColor::HexRgb);
}

// What the screen shows of a logical area of the window, in device pixels. Only that area is
// fetched: a whole window at ratio 2 is megabytes, and fetching one for each of hundreds of
// looks was most of the time of the tests that compare them.
inline QImage OnScreenArea(QWidget& window, const QRect& area) {
  return window.screen()
      ->grabWindow(window.winId(), area.x(), area.y(), area.width(), area.height())
      .toImage();
}

struct WindowPicture {
  QImage image;
  double dpr = 1;
  // Logical offset of the window's inner area in the picture.
  QPointF origin;

  // The device pixel under a logical point of the window.
  QColor At(QPointF logical) const {
    const QPointF p = (logical + origin) * dpr;
    return image.pixelColor(static_cast<int>(std::floor(p.x())),
                            static_cast<int>(std::floor(p.y())));
  }
  QString HexAt(QPointF logical) const { return Hex(At(logical)); }

  // Centres of the device pixels whose centre lies inside a logical rectangle.
  std::vector<QPointF> PixelsIn(const QRectF& logical) const {
    std::vector<QPointF> points;
    const QRectF device((logical.topLeft() + origin) * dpr, (logical.bottomRight() + origin) * dpr);
    for (int y = static_cast<int>(std::ceil(device.top() - 0.5));
         y + 0.5 < device.bottom() && y < image.height(); ++y) {
      for (int x = static_cast<int>(std::ceil(device.left() - 0.5));
           x + 0.5 < device.right() && x < image.width(); ++x) {
        points.emplace_back((x + 0.5) / dpr - origin.x(), (y + 0.5) / dpr - origin.y());
      }
    }
    return points;
  }
};

inline WindowPicture Grab(QWidget& window) {
  const QPixmap pixmap = window.grab();
  return {pixmap.toImage(), pixmap.devicePixelRatio(), {}};
}

// The band a line covers on screen, with a pixel to spare all round.
inline QRectF LineBounds(const LineDesign& line) {
  const QRectF span = QRectF(Twips(line.x1, line.y1), Twips(line.x2, line.y2)).normalized();
  const double reach = line.width / 2.0 + 1 + (line.x1 != line.x2 && line.y1 != line.y2 ? 1 : 0);
  return span.adjusted(-reach, -reach, reach, reach);
}

// Where something else than the shapes may show: widgets, labels and lines.
inline std::vector<QRectF> CoveredAreas(const WindowDesign& design) {
  std::vector<QRectF> areas;
  const auto add = [&](const TwipRect& box) {
    areas.push_back(TwipBox(box).adjusted(-1, -1, 1, 1));
  };
  for (const auto& c : design.text_boxes) add(c.box);
  for (const auto& c : design.buttons) add(c.box);
  for (const auto& c : design.scroll_bars) add(c.box);
  for (const auto& c : design.labels) add(c.box);
  for (const auto& line : design.lines) areas.push_back(LineBounds(line));
  return areas;
}

inline bool IsCovered(const std::vector<QRectF>& areas, QPointF point) {
  for (const QRectF& area : areas)
    if (area.contains(point)) return true;
  return false;
}

// A point well inside the visible part of a line: its middle, moved across the line as far
// as needed to clear the widgets it runs along or under, which hide that part of it.
inline QPointF LineProbe(const WindowDesign& design, const LineDesign& line) {
  const QPointF middle = (Twips(line.x1, line.y1) + Twips(line.x2, line.y2)) / 2;
  const bool horizontal = line.y1 == line.y2;
  const bool vertical = line.x1 == line.x2;
  if (!horizontal && !vertical) return middle;
  std::vector<QRectF> widgets;
  const auto add = [&](const TwipRect& box) {
    widgets.push_back(TwipBox(box).adjusted(-0.25, -0.25, 0.25, 0.25));
  };
  for (const auto& c : design.text_boxes) add(c.box);
  for (const auto& c : design.buttons) add(c.box);
  for (const auto& c : design.scroll_bars) add(c.box);
  // Half a pixel clear of the band's own edges.
  const double reach = line.width / 2.0 - 0.5;
  for (double offset = 0; offset <= reach; offset += 0.5) {
    for (double across : {-offset, offset}) {
      const QPointF probe = middle + (horizontal ? QPointF(0, across) : QPointF(across, 0));
      if (!IsCovered(widgets, probe)) return probe;
    }
  }
  return middle;
}

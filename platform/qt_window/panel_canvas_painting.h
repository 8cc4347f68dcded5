#pragma once

#include <QColor>
#include <QRectF>
#include <cstdint>
#include <optional>

#include "panel/window_design.h"

class QPainter;

// Painting of the design's primitives in logical pixels, sharp at the painter's device
// pixel ratio.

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

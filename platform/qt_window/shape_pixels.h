#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <QRectF>
#include <QRegion>
#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "panel/window_design.h"

class QPainter;

// The pixels of one shape that lies on the window's plain back colour, for a shape repainted
// at nearly every refresh (the pulse indicator takes a new fill with every reading). Painting
// an antialiased outline costs many times what laying its pixels in does, so each outline kind
// is painted once, as the coverage of its fill and of its outline, and a picture for a new fill
// colour is blended from that the way the raster engine blends a solid colour over coverage.
// Where the thin outline reaches a pixel twice (its segments overlap at their joins at ratio
// 1), what it makes of each value under it is read off paintings over every value instead.
// Each kind's blend is checked against painting it directly; a kind that does not come out
// the same to the pixel (another paint engine, a fractional pixel ratio) is painted directly.
// Memory: the coverage of the kinds in use, tens of KiB each, and a picture of the area.
class ShapePixels {
 public:
  // area: the logical pixels the shape may touch, which hold only the back colour under it.
  ShapePixels(QRect area, QRectF box, bool filled, QColor back);

  // Whether Draw can stand in for painting this kind at this ratio.
  bool CanDraw(OutlineKind kind, double device_pixel_ratio) {
    return CoverageOf(kind, device_pixel_ratio).exact;
  }
  // Draws the shape over its whole area, the back colour around it included, or over the part
  // of it in `region` (logical pixels of the painter's device); false, drawing nothing, where it
  // must be painted.
  bool Draw(QPainter& painter, OutlineKind kind, QColor fill, double device_pixel_ratio);
  bool Draw(QPainter& painter, OutlineKind kind, QColor fill, double device_pixel_ratio,
            const QRegion& region);

  // The logical pixels whose colour follows the fill colour: what a new fill repaints. All of
  // the area where the kind is painted directly.
  QRegion FillArea(OutlineKind kind, double device_pixel_ratio);
  // The logical pixels that differ between the shape of one kind and of another (with any fill
  // colours): what either kind inks.
  QRegion ChangeArea(OutlineKind from, OutlineKind to, double device_pixel_ratio);

 private:
  // Device pixels from the area's top-left corner.
  struct Run {  // wholly inside, outline untouched: the fill colour
    std::uint16_t y, x, length;
  };
  static constexpr std::uint16_t kOnce = 0xFFFF;
  struct Edge {  // partly covered by the fill, or touched by the outline
    std::uint16_t y, x;
    std::uint8_t fill, outline;
    // kOnce where the outline is blended in once, else its entry in Coverage::overlaps.
    std::uint16_t overlap;
  };
  // Logical columns of the area in a row; none while first > last.
  struct Span {
    int first = std::numeric_limits<int>::max();
    int last = -1;
    bool Empty() const { return first > last; }
    void Take(int column) {
      first = std::min(first, column);
      last = std::max(last, column);
    }
    void Join(const Span& other) {
      if (other.Empty()) return;
      Take(other.first);
      Take(other.last);
    }
  };
  // The colour channel that the outline leaves for each value under it.
  using Overlap = std::array<std::uint8_t, 256>;
  struct Coverage {
    bool exact = false;
    std::vector<Run> inside;
    std::vector<Edge> edges;
    std::vector<Overlap> overlaps;
    // Per logical row, what the fill reaches and what any ink reaches.
    std::vector<Span> filled;
    std::vector<Span> inked;
    QRegion fill_area;
  };

  const Coverage& CoverageOf(OutlineKind kind, double device_pixel_ratio);
  // Bands of a few rows, each one rectangle over its rows' spans.
  QRegion Banded(const std::vector<Span>& rows) const;
  Coverage Measure(OutlineKind kind) const;
  QImage Painted(OutlineKind kind, std::optional<QColor> fill, std::optional<QColor> outline,
                 QRgb back) const;
  void PaintInto(QImage& image, OutlineKind kind, std::optional<QColor> fill,
                 std::optional<QColor> outline, QRgb back) const;
  void MeasureOverlaps(OutlineKind kind, Coverage& coverage) const;
  bool BlendsAsPainted(OutlineKind kind, const Coverage& coverage) const;
  QImage NewPicture() const;
  // Lays the kind in over its whole area, the back colour around it included.
  void Compose(const Coverage& coverage, QRgb fill, QImage& into) const;
  QRgb EdgeColour(const Coverage& coverage, const Edge& edge, QRgb fill) const;

  QRect area_;
  QRectF box_;
  bool filled_;
  QRgb back_;
  // The ratio that the coverages and the picture are for; 0 before the first.
  double ratio_ = 0;
  std::array<std::optional<Coverage>, 6> coverage_;
  // ChangeArea, per kind from and kind to.
  std::array<std::array<std::optional<QRegion>, 6>, 6> changes_;
  // The shape as last composed, which Draw draws.
  QImage picture_;
  std::optional<std::pair<OutlineKind, QRgb>> shown_;
};

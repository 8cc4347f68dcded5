#include "platform/qt_window/shape_pixels.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/qt_window/design_drawing.h"

namespace {

// Measuring a kind paints it over and over into images of the area; their memory is freed by
// then, but the allocator keeps it unless asked to hand it back.
void ReturnFreedMemory() {
#if defined(__GLIBC__)
  ::malloc_trim(0);
#endif
}

// Device rows drawn at a time; a band's spans stay below what the engine shares out to threads
// even where the repainted area cuts each row into three.
constexpr int kBandRows = 30;

// Logical rows of a repainted area taken together as one rectangle over their spans: each
// rectangle is uploaded to the window system as a request of its own, while a few pixels more
// of a rectangle sent anyway cost little.
constexpr int kRegionBandRows = 10;

// Fill colours that the blend of each kind is checked with: channels low, high and between.
constexpr std::array<QRgb, 2> kCheckFills = {0xFF4A93D7, 0xFFFE01C3};

// v·a/255 rounded as the raster engine rounds it when it blends a solid colour of coverage a.
constexpr std::uint32_t Scaled(std::uint32_t v, std::uint32_t a) {
  const std::uint32_t t = v * a;
  return (t + (t >> 8) + 0x80) >> 8;
}

// The fill over the back colour, then the outline, which is black, over both.
QRgb Blend(QRgb fill, QRgb back, std::uint32_t fill_coverage, std::uint32_t outline_coverage) {
  const auto channel = [&](int shift) {
    const std::uint32_t under = Scaled(fill >> shift & 0xFF, fill_coverage) +
                                Scaled(back >> shift & 0xFF, 255 - fill_coverage);
    return Scaled(under, 255 - outline_coverage) << shift;
  };
  return 0xFF000000 | channel(16) | channel(8) | channel(0);
}

bool WholeDevicePixels(double v) {
  return v == std::round(v);
}

}  // namespace

ShapePixels::ShapePixels(QRect area, QRectF box, bool filled, QColor back)
    : area_(area), box_(box), filled_(filled), back_(back.rgb()) {}

bool ShapePixels::Draw(QPainter& painter, OutlineKind kind, QColor fill,
                       double device_pixel_ratio) {
  return Draw(painter, kind, fill, device_pixel_ratio, area_);
}

bool ShapePixels::Draw(QPainter& painter, OutlineKind kind, QColor fill, double device_pixel_ratio,
                       const QRegion& region) {
  const Coverage& coverage = CoverageOf(kind, device_pixel_ratio);
  if (!coverage.exact) return false;
  const QRgb rgb = fill.rgb();
  if (!shown_ || *shown_ != std::pair(kind, rgb)) {
    if (picture_.isNull()) picture_ = NewPicture();
    Compose(coverage, rgb, picture_);
    shown_ = {kind, rgb};
  }
  // In bands: the raster engine hands a blend of more spans than about a hundred to its thread
  // pool, which wakes a thread (and a context switch) twice a refresh for a few microseconds.
  const int ratio = static_cast<int>(device_pixel_ratio);
  painter.save();
  painter.setClipRegion(region, Qt::IntersectClip);
  for (int top = 0; top < area_.height(); top += kBandRows / ratio) {
    const int rows = std::min(kBandRows / ratio, area_.height() - top);
    painter.drawImage(QRect(area_.left(), area_.top() + top, area_.width(), rows), picture_,
                      QRect(0, top * ratio, picture_.width(), rows * ratio));
  }
  painter.restore();
  return true;
}

QRegion ShapePixels::FillArea(OutlineKind kind, double device_pixel_ratio) {
  return CoverageOf(kind, device_pixel_ratio).fill_area;
}

QRegion ShapePixels::ChangeArea(OutlineKind from, OutlineKind to, double device_pixel_ratio) {
  if (from == to) return FillArea(to, device_pixel_ratio);
  const Coverage& before = CoverageOf(from, device_pixel_ratio);
  const Coverage& after = CoverageOf(to, device_pixel_ratio);
  if (!before.exact || !after.exact) return area_;
  std::optional<QRegion>& change =
      changes_.at(static_cast<std::size_t>(from)).at(static_cast<std::size_t>(to));
  if (!change) {
    std::vector<Span> either = before.inked;
    for (std::size_t y = 0; y < either.size(); ++y) {
      either[y].Join(after.inked[y]);
    }
    change = Banded(either);
  }
  return *change;
}

QRegion ShapePixels::Banded(const std::vector<Span>& rows) const {
  QRegion region;
  const int count = static_cast<int>(rows.size());
  for (int first = 0; first < count; first += kRegionBandRows) {
    const int end = std::min(count, first + kRegionBandRows);
    Span band;
    for (int y = first; y < end; ++y) band.Join(rows[static_cast<std::size_t>(y)]);
    if (!band.Empty())
      region += QRect(area_.left() + band.first, area_.top() + first, band.last - band.first + 1,
                      end - first);
  }
  return region;
}

const ShapePixels::Coverage& ShapePixels::CoverageOf(OutlineKind kind, double device_pixel_ratio) {
  if (device_pixel_ratio != ratio_) {
    ratio_ = device_pixel_ratio;
    coverage_ = {};
    changes_ = {};
    picture_ = {};
    shown_.reset();
  }
  std::optional<Coverage>& slot = coverage_.at(static_cast<std::size_t>(kind));
  if (!slot) {
    slot = Measure(kind);
    ReturnFreedMemory();
  }
  return *slot;
}

QImage ShapePixels::NewPicture() const {
  QImage picture((QSizeF(area_.size()) * ratio_).toSize(), QImage::Format_RGB32);
  picture.setDevicePixelRatio(ratio_);
  return picture;
}

QImage ShapePixels::Painted(OutlineKind kind, std::optional<QColor> fill,
                            std::optional<QColor> outline, QRgb back) const {
  QImage image = NewPicture();
  PaintInto(image, kind, fill, outline, back);
  return image;
}

void ShapePixels::PaintInto(QImage& image, OutlineKind kind, std::optional<QColor> fill,
                            std::optional<QColor> outline, QRgb back) const {
  image.fill(back);
  QPainter painter(&image);
  painter.translate(-QPointF(area_.topLeft()));
  PaintShapeInks(painter, box_, kind, {filled_ ? fill : std::nullopt, outline}, ratio_);
}

// Paints the kind's fill and its outline, each alone in white on black, and reads their coverage
// from that; then checks that blending gives what painting gives.
ShapePixels::Coverage ShapePixels::Measure(OutlineKind kind) const {
  Coverage coverage;
  coverage.fill_area = area_;
  const QPointF corner = QPointF(area_.topLeft()) * ratio_;
  const QSizeF size = QSizeF(area_.size()) * ratio_;
  if (!WholeDevicePixels(corner.x()) || !WholeDevicePixels(corner.y()) ||
      !WholeDevicePixels(size.width()) || !WholeDevicePixels(size.height()) ||
      size.width() > 0xFFFF || size.height() > 0xFFFF)
    return coverage;

  const QImage fill = Painted(kind, QColor(Qt::white), std::nullopt, 0xFF000000);
  const QImage outline = Painted(kind, std::nullopt, QColor(Qt::white), 0xFF000000);

  // Per logical row, the logical columns that a filled device pixel falls in, and those that
  // any ink (fill or outline) reaches.
  const int ratio = static_cast<int>(ratio_);
  coverage.filled.assign(static_cast<std::size_t>(area_.height()), Span{});
  coverage.inked.assign(static_cast<std::size_t>(area_.height()), Span{});
  for (int y = 0; y < fill.height(); ++y) {
    const auto* fill_row = reinterpret_cast<const QRgb*>(fill.constScanLine(y));
    const auto* outline_row = reinterpret_cast<const QRgb*>(outline.constScanLine(y));
    const auto row = static_cast<std::uint16_t>(y);
    for (int x = 0; x < fill.width(); ++x) {
      const int f = qRed(fill_row[x]);
      const int o = qRed(outline_row[x]);
      if (f == 0 && o == 0) continue;
      const auto logical_row = static_cast<std::size_t>(y / ratio);
      if (f > 0) coverage.filled[logical_row].Take(x / ratio);
      coverage.inked[logical_row].Take(x / ratio);
      const auto column = static_cast<std::uint16_t>(x);
      if (f == 255 && o == 0) {
        Run* last = coverage.inside.empty() ? nullptr : &coverage.inside.back();
        if (last && last->y == row && last->x + last->length == x)
          ++last->length;
        else
          coverage.inside.push_back({row, column, 1});
      } else {
        coverage.edges.push_back(
            {row, column, static_cast<std::uint8_t>(f), static_cast<std::uint8_t>(o), kOnce});
      }
    }
  }

  coverage.exact = BlendsAsPainted(kind, coverage);
  if (!coverage.exact) {
    MeasureOverlaps(kind, coverage);
    coverage.exact = BlendsAsPainted(kind, coverage);
  }
  if (!coverage.exact) return {false, {}, {}, {}, {}, {}, area_};
  coverage.inside.shrink_to_fit();
  coverage.edges.shrink_to_fit();
  coverage.overlaps.shrink_to_fit();
  coverage.fill_area = Banded(coverage.filled);
  return coverage;
}

// Paints the outline over back colours of every channel value, three at a time, and keeps what
// it made of each value for the pixels where that is not one blend of its coverage.
void ShapePixels::MeasureOverlaps(OutlineKind kind, Coverage& coverage) const {
  std::vector<Overlap> outlined(coverage.edges.size());
  QImage image = NewPicture();
  for (int value = 0; value < 256; value += 3) {
    const int red = value;
    const int green = std::min(value + 1, 255);
    const int blue = std::min(value + 2, 255);
    PaintInto(image, kind, std::nullopt, QColor(Qt::black), qRgb(red, green, blue));
    for (std::size_t i = 0; i < coverage.edges.size(); ++i) {
      const Edge& edge = coverage.edges[i];
      const QRgb pixel = reinterpret_cast<const QRgb*>(image.constScanLine(edge.y))[edge.x];
      outlined[i][static_cast<std::size_t>(red)] = static_cast<std::uint8_t>(qRed(pixel));
      outlined[i][static_cast<std::size_t>(green)] = static_cast<std::uint8_t>(qGreen(pixel));
      outlined[i][static_cast<std::size_t>(blue)] = static_cast<std::uint8_t>(qBlue(pixel));
    }
  }
  for (std::size_t i = 0; i < coverage.edges.size(); ++i) {
    Edge& edge = coverage.edges[i];
    bool once = true;
    for (std::uint32_t v = 0; v < 256 && once; ++v)
      once = outlined[i][v] == Scaled(v, 255u - edge.outline);
    if (once || coverage.overlaps.size() >= kOnce) continue;
    edge.overlap = static_cast<std::uint16_t>(coverage.overlaps.size());
    coverage.overlaps.push_back(outlined[i]);
  }
}

bool ShapePixels::BlendsAsPainted(OutlineKind kind, const Coverage& coverage) const {
  QImage composed = NewPicture();
  QImage painted = NewPicture();
  for (QRgb check : kCheckFills) {
    Compose(coverage, check, composed);
    PaintInto(painted, kind, QColor(check), QColor(Qt::black), back_);
    if (composed != painted) return false;
  }
  return true;
}

void ShapePixels::Compose(const Coverage& coverage, QRgb fill, QImage& into) const {
  const QRgb inside = filled_ ? fill | 0xFF000000 : back_;
  into.fill(back_);
  const auto stride = static_cast<qsizetype>(into.bytesPerLine() / qsizetype{sizeof(QRgb)});
  auto* const pixels = reinterpret_cast<QRgb*>(into.bits());
  for (const Run& run : coverage.inside) {
    QRgb* const from = pixels + run.y * stride + run.x;
    std::fill(from, from + run.length, inside);
  }
  for (const Edge& edge : coverage.edges)
    pixels[edge.y * stride + edge.x] = EdgeColour(coverage, edge, fill);
}

QRgb ShapePixels::EdgeColour(const Coverage& coverage, const Edge& edge, QRgb fill) const {
  if (edge.overlap == kOnce) return Blend(fill, back_, edge.fill, edge.outline);
  const Overlap& outlined = coverage.overlaps[edge.overlap];
  const auto channel = [&](int shift) {
    const std::uint32_t under =
        Scaled(fill >> shift & 0xFF, edge.fill) + Scaled(back_ >> shift & 0xFF, 255u - edge.fill);
    return std::uint32_t{outlined[under]} << shift;
  };
  return 0xFF000000 | channel(16) | channel(8) | channel(0);
}

#pragma once

#include <QImage>
#include <QWidget>
#include <array>
#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "plot/history/frame_history.h"

// The strip chart: one strip per reading, each on its own scale, over a shared time axis. Each
// device pixel column shows the extremes of the frames that fall in it, so that a frame that
// stands out shows at any span. It follows the newest frame until paused; the history goes on
// filling meanwhile. The pointer's position is the crosshair; a click marks a point, a second
// click a second, and the readout gives the difference between the two.
class ReadingsChart final : public QWidget {
 public:
  using Time = FrameHistory::Time;
  static constexpr std::chrono::seconds kShortestSpan{5};

  explicit ReadingsChart(const FrameHistory& history, QWidget* parent = nullptr);

  // A span of nullopt is the whole history; shorter than kShortestSpan is kShortestSpan.
  void SetSpan(std::optional<std::chrono::seconds> span);
  std::optional<std::chrono::seconds> Span() const { return span_; }
  void SetPaused(bool paused);
  bool Paused() const { return paused_.has_value(); }
  // An automatic scale fits what the span shows; turned off, it stays where it was.
  void SetAutomatic(Reading reading, bool automatic);
  bool Automatic(Reading reading) const;

  // The times the chart shows: [start, end).
  struct Shown {
    Time start;
    Time end;
  };
  Shown ShownSpan() const;
  // Brings the chart up to the history: repaints when it follows frames that came since, once
  // the newest has moved on by a column (at once while the pointer is over the chart).
  void Follow();

  // The frame under the pointer, the crosshair's (nullopt when the pointer is not over a frame).
  std::optional<TimedFrame> UnderCursor() const;
  // What the readout line says: the values under the crosshair, and the marks' difference.
  QString Readout() const;
  // Where the crosshair stands and the marks lie, in the chart's own coordinates.
  void PointAt(int x);
  void MarkAt(int x);

  // The pixels of the whole chart at the given device pixel ratio, as a picture would have them.
  QImage Picture(qreal device_pixel_ratio) const;
  // Where a reading's strip lies in such a picture, in device pixels.
  QRect StripPixels(Reading reading, qreal device_pixel_ratio) const;
  // The ink of a reading's trace on the chart's palette.
  QColor Ink(Reading reading) const;

  // Told when the readout changes.
  void OnReadoutChanged(std::function<void()> told) { readout_changed_ = std::move(told); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  struct Scale {
    bool automatic = true;
    double low = 0;
    double high = 1;
  };
  void Paint(QPainter& painter, qreal device_pixel_ratio) const;
  QRect PlotArea() const;
  std::optional<Time> TimeAtX(int x) const;
  std::optional<std::size_t> FrameNear(Time time) const;
  void TellReadout();

  // The limits each scale had at the last paint: where a scale stays once it is fixed.
  mutable std::array<Scale, kReadingCount> shown_scales_;
  const FrameHistory& history_;
  std::optional<std::chrono::seconds> span_ = std::chrono::seconds(60);
  std::optional<Time> paused_;  // the end of the span while paused
  std::array<Scale, kReadingCount> scales_;
  std::optional<int> cursor_x_;
  std::array<std::optional<Time>, 2> marks_;
  std::size_t next_mark_ = 0;
  std::uint64_t painted_appended_ = ~std::uint64_t{0};
  Time painted_end_{};
  Time::duration painted_column_{};  // the time one column of the last paint stands for
  std::function<void()> readout_changed_;
};

/*
 * Draws the history as four strips over one time axis and turns pointer positions back into
 * frames. ShownSpan() decides the interval, and both the drawing and the pointer lookup derive
 * from it, so they agree on which pixel stands for which time. Input handlers change the cursor,
 * marks, span or pause, then ask for a repaint; Paint() does the drawing for the screen and for
 * Picture() alike. Painting also leaves state behind: the scale limits that SetAutomatic() freezes
 * and, from paintEvent(), the figures by which Follow() skips needless repaints.
 */
#include "plot/window/readings_chart.h"

#include <QDateTime>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "plot/history/column_extremes.h"

namespace {

using namespace std::chrono;
using Time = ReadingsChart::Time;

struct Strip {
  const char* name;
  QRgb light;  // ink on a light palette
  QRgb dark;   // and on a dark one
  double low;  // the reading's own range, where a fixed scale starts
  double high;
};
// Indexed by the value of Reading, so the rows must keep the order of that enum.
constexpr std::array<Strip, kReadingCount> kStrips = {{
    {"sonar", qRgb(0x1f, 0x5f, 0xbf), qRgb(0x6f, 0xa8, 0xff), 0, 65535},
    {"infrared", qRgb(0xc0, 0x50, 0x1a), qRgb(0xff, 0x90, 0x50), 0, 255},
    {"pulse", qRgb(0x2a, 0x8a, 0x2a), qRgb(0x6f, 0xd8, 0x6f), 0, 255},
    {"servo", qRgb(0x8a, 0x3f, 0xb0), qRgb(0xd0, 0x8a, 0xff), 0, 100},
}};

// Room for the scale labels on the left and the time labels below.
constexpr int kLeftMargin = 76;
// The margins and the gap are in logical pixels; whatever draws in device pixels multiplies them
// by the ratio first.
constexpr int kRightMargin = 8;
constexpr int kTopMargin = 6;
constexpr int kBottomMargin = 22;
constexpr int kStripGap = 8;
// Frames further apart than this are not joined by a line: the line was silent.
constexpr seconds kLongestJoin{1};
// Must stay at least 2: the spacing divides by kTimeLabels - 1.
constexpr int kTimeLabels = 5;

bool IsDark(const QPalette& palette) {
  return palette.color(QPalette::Base).lightness() < 128;
}

QString ClockText(Time time, bool with_millis) {
  const auto millis = duration_cast<milliseconds>(time.time_since_epoch()).count();
  return QDateTime::fromMSecsSinceEpoch(millis).toString(with_millis ? "HH:mm:ss.zzz" : "HH:mm:ss");
}

// Seconds below two minutes, minutes from there on: 90 s reads "90.000 s", 150 s reads "2.50 min".
QString SpanText(nanoseconds span) {
  const double s = duration<double>(span).count();
  return s < 120 ? QString::number(s, 'f', 3) + " s" : QString::number(s / 60, 'f', 2) + " min";
}

QString Signed(int difference) {
  return difference > 0 ? "+" + QString::number(difference) : QString::number(difference);
}

}  // namespace

ReadingsChart::ReadingsChart(const FrameHistory& history, QWidget* parent)
    : QWidget(parent), history_(history) {
  // Without tracking, Qt sends move events only while a button is held, and the crosshair would
  // not follow the pointer.
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  setMinimumSize(320, 240);
  // Gives a scale that is fixed before the first paint a sensible range to stay at.
  for (std::size_t i = 0; i < kReadingCount; ++i)
    shown_scales_[i] = {true, kStrips[i].low, kStrips[i].high};
}

void ReadingsChart::SetSpan(std::optional<seconds> span) {
  span_ = span ? std::optional(std::max(*span, seconds(kShortestSpan))) : std::nullopt;
  update();
  // The crosshair keeps its x, which stands for another time under the new span.
  TellReadout();
}

void ReadingsChart::SetPaused(bool paused) {
  if (paused == Paused()) return;
  // Only the end is frozen. The start is still worked out from the span, so the span can be
  // changed while paused.
  if (paused)
    paused_ = ShownSpan().end;
  else
    paused_.reset();
  update();
}

void ReadingsChart::SetAutomatic(Reading reading, bool automatic) {
  const auto i = static_cast<std::size_t>(reading);
  // Takes over the limits of the last paint. Once the scale is automatic again they no longer
  // matter, as Paint() works out new ones.
  scales_[i] = shown_scales_[i];
  scales_[i].automatic = automatic;
  update();
}

bool ReadingsChart::Automatic(Reading reading) const {
  return scales_[static_cast<std::size_t>(reading)].automatic;
}

ReadingsChart::Shown ReadingsChart::ShownSpan() const {
  const auto tick = duration_cast<Time::duration>(FrameHistory::kTick);
  // The end is exclusive, so it lies one tick past the newest frame to take that frame in. With no
  // frames yet, the clock stands in for it.
  Time end = paused_ ? *paused_
             : history_.Empty()
                 ? Time(duration_cast<Time::duration>(system_clock::now().time_since_epoch()))
                 : history_.TimeAt(history_.Size() - 1) + tick;
  // The start for a whole history that is still short: 2 s of frames are shown in a 5 s span, 40 s
  // of frames from the oldest one.
  Time start = end - kShortestSpan;
  if (span_)
    start = end - *span_;
  else if (!history_.Empty())
    start = std::min(start, history_.TimeAt(0));
  return {start, end};
}

void ReadingsChart::Follow() {
  if (Paused() || history_.Appended() == painted_appended_) return;
  // With 60 s over 600 columns, a repaint waits until the end has moved on by 100 ms; less would
  // hardly change the picture. Under the pointer the readout has to keep up, so there is no
  // waiting.
  if (!cursor_x_ && ShownSpan().end - painted_end_ < painted_column_) return;
  update();
  if (cursor_x_) TellReadout();
}

QRect ReadingsChart::PlotArea() const {
  return rect().adjusted(kLeftMargin, kTopMargin, -kRightMargin, -kBottomMargin);
}

std::optional<Time> ReadingsChart::TimeAtX(int x) const {
  const QRect area = PlotArea();
  if (x < area.left() || x > area.right() || area.width() <= 0) return std::nullopt;
  const Shown shown = ShownSpan();
  // Multiplying before dividing keeps the integer arithmetic precise. right() is the last pixel
  // inside the area, so the result stays below the exclusive end: at a width of 600 the largest
  // offset is 599.
  return shown.start + (shown.end - shown.start) * (x - area.left()) / area.width();
}

std::optional<std::size_t> ReadingsChart::FrameNear(Time time) const {
  if (history_.Empty()) return std::nullopt;
  const Shown shown = ShownSpan();
  // The nearest frame is this one or the one before it. With frames at 100 and 110 ms, 104 ms
  // steps back to the first, while 105 ms, a tie, stays with the later. Past the last frame there
  // is only the step back, which the check for an empty history makes possible.
  std::size_t i = history_.FirstAtOrAfter(time);
  if (i == history_.Size() || (i > 0 && time - history_.TimeAt(i - 1) < history_.TimeAt(i) - time))
    --i;
  const Time at = history_.TimeAt(i);
  // The nearest frame may lie outside the span, where the chart does not draw it.
  if (at < shown.start || at >= shown.end) return std::nullopt;
  return i;
}

std::optional<TimedFrame> ReadingsChart::UnderCursor() const {
  if (!cursor_x_) return std::nullopt;
  const auto time = TimeAtX(*cursor_x_);
  if (!time) return std::nullopt;
  const auto i = FrameNear(*time);
  if (!i) return std::nullopt;
  return history_.At(*i);
}

QString ReadingsChart::Readout() const {
  QString text;
  if (const auto under = UnderCursor()) {
    text = ClockText(under->time, true);
    for (const Reading r : kReadings)
      text += QString("   %1 %2")
                  .arg(kStrips[static_cast<std::size_t>(r)].name)
                  .arg(ValueOf(under->frame, r));
  }
  // Marks are kept as times and looked up afresh here, so nothing relies on a frame keeping its
  // index. The difference is the second mark minus the first, in the order of the clicks.
  if (marks_[0] && marks_[1]) {
    const std::size_t a = history_.FirstAtOrAfter(*marks_[0]);
    const std::size_t b = history_.FirstAtOrAfter(*marks_[1]);
    if (a < history_.Size() && b < history_.Size()) {
      const TimedFrame from = history_.At(a);
      const TimedFrame to = history_.At(b);
      if (!text.isEmpty()) text += "\n";
      text += QString("%1 \u2192 %2: %3")
                  .arg(ClockText(from.time, true), ClockText(to.time, true),
                       SpanText(to.time - from.time));
      for (const Reading r : kReadings) {
        text += QString("   %1 %2")
                    .arg(kStrips[static_cast<std::size_t>(r)].name)
                    .arg(Signed(ValueOf(to.frame, r) - ValueOf(from.frame, r)));
      }
    }
  }
  return text;
}

void ReadingsChart::PointAt(int x) {
  cursor_x_ = x;
  update();
  TellReadout();
}

void ReadingsChart::MarkAt(int x) {
  const auto time = TimeAtX(x);
  if (!time) return;
  const auto i = FrameNear(*time);
  if (!i) return;
  // A third click starts a new pair. Clicks at A, B and C leave the marks as A alone, then A and
  // B, then C alone. A click that finds no frame returns above and changes neither the marks nor
  // the turn.
  if (next_mark_ == 0) marks_[1].reset();
  marks_[next_mark_] = history_.TimeAt(*i);
  next_mark_ = 1 - next_mark_;
  update();
  TellReadout();
}

void ReadingsChart::TellReadout() {
  // Calling an empty std::function would throw.
  if (readout_changed_) readout_changed_();
}

void ReadingsChart::mouseMoveEvent(QMouseEvent* event) {
  PointAt(event->position().toPoint().x());
}

void ReadingsChart::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) MarkAt(event->position().toPoint().x());
  QWidget::mousePressEvent(event);
}

void ReadingsChart::leaveEvent(QEvent* event) {
  cursor_x_.reset();
  update();
  TellReadout();
  QWidget::leaveEvent(event);
}

// A notch of the wheel halves or doubles the span, between kShortestSpan and the whole history.
void ReadingsChart::wheelEvent(QWheelEvent* event) {
  // Qt counts the angle in eighths of a degree, and a usual notch of 15 degrees gives 120.
  const int notches = event->angleDelta().y() / 120;
  if (notches == 0) return;
  const Shown shown = ShownSpan();
  // Starts from the span on show rather than span_, which holds no length while the whole history
  // is shown.
  auto span = duration_cast<seconds>(shown.end - shown.start);
  span = notches > 0 ? span / 2 : span * 2;
  const auto whole =
      history_.Empty() ? kShortestSpan : duration_cast<seconds>(shown.end - history_.TimeAt(0));
  // A span that would cover the history becomes nullopt, so that it goes on growing with it: with
  // 100 s of frames, 60 s doubles to 120 s and turns into the whole. Halving 5 s gives 2 s, which
  // SetSpan() raises to 5 again.
  SetSpan(span >= whole ? std::nullopt : std::optional(span));
}

QRect ReadingsChart::StripPixels(Reading reading, qreal dpr) const {
  const QRect area = PlotArea();
  const int left = static_cast<int>(std::lround(area.left() * dpr));
  const int width = static_cast<int>(std::lround(area.width() * dpr));
  const int top = static_cast<int>(std::lround(area.top() * dpr));
  const int gap = static_cast<int>(std::lround(kStripGap * dpr));
  // Four strips have three gaps between them. At ratio 1 a plot area 592 high gives (592 - 24) / 4
  // = 142 per strip, and the strips start 150 apart. A remainder of the division stays empty at
  // the bottom.
  const int height = (static_cast<int>(std::lround(area.height() * dpr)) - 3 * gap) / 4;
  return {left, top + static_cast<int>(reading) * (height + gap), width, height};
}

QColor ReadingsChart::Ink(Reading reading) const {
  const Strip& strip = kStrips[static_cast<std::size_t>(reading)];
  return IsDark(palette()) ? strip.dark : strip.light;
}

QImage ReadingsChart::Picture(qreal device_pixel_ratio) const {
  QImage picture(size() * device_pixel_ratio, QImage::Format_ARGB32_Premultiplied);
  // With the ratio set, a painter on the image starts in logical coordinates as on the widget,
  // which Paint() counts on.
  picture.setDevicePixelRatio(device_pixel_ratio);
  QPainter painter(&picture);
  Paint(painter, device_pixel_ratio);
  return picture;
}

void ReadingsChart::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  Paint(painter, devicePixelRatioF());
  // Recorded here and not in Paint(), which Picture() runs too: an export must not make Follow()
  // believe that the screen is up to date.
  painted_appended_ = history_.Appended();
  const Shown shown = ShownSpan();
  painted_end_ = shown.end;
  const qreal dpr = devicePixelRatioF();
  const int columns =
      StripPixels(Reading::kSonar, dpr).width() / std::max(1, static_cast<int>(std::lround(dpr)));
  // Counts the columns as Paint() does. With none, the zero lets Follow() repaint for each new
  // batch of frames.
  painted_column_ = columns > 0 ? (shown.end - shown.start) / columns : Time::duration{};
}

void ReadingsChart::Paint(QPainter& painter, qreal dpr) const {
  const QPalette& colours = palette();
  painter.fillRect(rect(), colours.color(QPalette::Base));
  const QRect area = PlotArea();
  if (area.width() <= 0 || area.height() <= 0) return;
  const Shown shown = ShownSpan();

  // Everything from here is in device pixels, on whole pixels: crisp at any ratio.
  const int unit = std::max(1, static_cast<int>(std::lround(dpr)));
  const QRect first_strip = StripPixels(Reading::kSonar, dpr);
  const int left = first_strip.left();
  const int width = first_strip.width();
  const int top = first_strip.top();
  const int strip_height = first_strip.height();
  // QRect::bottom() is the last row inside the rectangle, hence the 1 taken off.
  const int gap = StripPixels(Reading::kInfrared, dpr).top() - first_strip.bottom() - 1;
  const std::size_t count = static_cast<std::size_t>(width / unit);
  const std::vector<Column> columns =
      ColumnsOf(history_, shown.start, shown.end, count, kLongestJoin);

  // The extremes over the whole span, from which the automatic scales are set.
  Extremes seen;
  for (const Column& column : columns)
    if (column.any) seen.Add(column.extremes);

  painter.save();
  // The painter's own scale is the ratio's; undone, coordinates are the device's pixels.
  painter.setWorldTransform(QTransform::fromScale(1 / dpr, 1 / dpr));
  painter.setRenderHint(QPainter::Antialiasing, false);
  QFont font = painter.font();
  font.setPixelSize(static_cast<int>(std::lround(11 * dpr)));
  painter.setFont(font);
  const QColor text = colours.color(QPalette::Text);
  const QColor grid = colours.color(QPalette::Mid);
  std::vector<QRect> bars;
  // A column adds at most two bars: its own and the half step in its predecessor.
  bars.reserve(2 * columns.size());
  for (const Reading reading : kReadings) {
    const auto i = static_cast<std::size_t>(reading);
    Scale scale = scales_[i];
    if (scale.automatic) {
      // A high below the low means that no frame was seen; the reading's own range is shown then.
      scale.low = seen.high[i] >= seen.low[i] ? seen.low[i] : kStrips[i].low;
      scale.high = seen.high[i] >= seen.low[i] ? seen.high[i] : kStrips[i].high;
      // A flat trace would make the reach zero and the division below meaningless. A steady 40
      // gets the scale 39 to 41 and runs through the middle.
      if (scale.high - scale.low < 2) scale = {true, scale.low - 1, scale.high + 1};
    }
    shown_scales_[i] = scale;
    const int strip_top = top + static_cast<int>(i) * (strip_height + gap);
    const QRect strip(left, strip_top, width, strip_height);
    painter.setPen(Qt::NoPen);
    // The border lines lie just outside the strip, where the trace cannot cover them.
    painter.fillRect(QRect(left - unit, strip_top - unit, width + 2 * unit, unit), grid);
    painter.fillRect(QRect(left - unit, strip_top + strip_height, width + 2 * unit, unit), grid);
    const QColor ink = Ink(reading);
    painter.setPen(ink);
    painter.drawText(QRect(0, strip_top, left - 4 * unit, strip_height),
                     Qt::AlignLeft | Qt::AlignVCenter,
                     QString(kStrips[i].name) + (scale.automatic ? "" : "\n(fixed)"));
    painter.setPen(text);
    painter.drawText(QRect(0, strip_top, left - 4 * unit, strip_height),
                     Qt::AlignRight | Qt::AlignTop, QString::number(scale.high, 'f', 0));
    painter.drawText(QRect(0, strip_top, left - 4 * unit, strip_height),
                     Qt::AlignRight | Qt::AlignBottom, QString::number(scale.low, 'f', 0));

    const double reach = scale.high - scale.low;
    // High values are at the top. The clamp holds values beyond a fixed scale at the edge, and
    // taking one unit off the height keeps the lowest bar inside. On a scale of 0 to 255 in a
    // strip of 142 with unit 1, 255 is at offset 0, 51 at 113 and 0 at 141.
    const auto y_of = [&](double value) {
      const double at = std::clamp((scale.high - value) / reach, 0.0, 1.0);
      return strip_top + static_cast<int>(at * (strip_height - unit) + 0.5);
    };
    painter.save();
    painter.setClipRect(strip);
    QPen join(ink, unit);
    join.setCapStyle(Qt::FlatCap);
    // The last column that had frames, which need not be the neighbour.
    std::optional<std::size_t> previous;
    // One call for all of a strip's columns: a call each costs more than the filling.
    bars.clear();
    for (std::size_t c = 0; c < columns.size(); ++c) {
      const Column& column = columns[c];
      if (!column.any) continue;
      const int x = left + static_cast<int>(c) * unit;
      int y_high = y_of(column.extremes.high[i]);
      int y_low = y_of(column.extremes.low[i]);
      if (column.joins_previous && previous) {
        const int y_from = y_of(ValueOf(columns[*previous].last, reading));
        if (*previous + 1 == c) {
          // The step between neighbours is drawn half in each, so that a lone frame that
          // stands out reaches its height in its own column only.
          const int y_half = (y_from + y_of(ValueOf(column.first, reading))) / 2;
          // y grows downwards, so min extends the bar up and max extends it down. If the neighbour
          // ends at 100 and this column starts at 40, this bar reaches to 70 and the neighbour
          // gets one from 70 to 100.
          y_high = std::min(y_high, y_half);
          y_low = std::max(y_low, y_half);
          bars.emplace_back(x - unit, std::min(y_from, y_half), unit,
                            std::abs(y_half - y_from) + unit);
        } else {
          painter.setPen(join);
          const int x_from = left + static_cast<int>(*previous) * unit;
          painter.drawLine(
              QPointF(x_from + unit / 2.0, y_from + unit / 2.0),
              QPointF(x + unit / 2.0, y_of(ValueOf(column.first, reading)) + unit / 2.0));
        }
      }
      // The added unit keeps a column whose values are all equal visible.
      bars.emplace_back(x, y_high, unit, y_low - y_high + unit);
      previous = c;
    }
    // With a pen, drawRects() would outline the bars and make them wider.
    painter.setPen(Qt::NoPen);
    painter.setBrush(ink);
    painter.drawRects(bars.data(), static_cast<int>(bars.size()));
    painter.setBrush(Qt::NoBrush);
    // Drops the clip, which would otherwise hide the next strip's labels and borders.
    painter.restore();
  }

  // The time axis, the marks and the crosshair over all four strips.
  const int bottom = top + 4 * strip_height + 3 * gap;
  const bool millis = shown.end - shown.start < seconds(20);
  painter.setPen(text);
  const int label_width = static_cast<int>(std::lround(90 * dpr));
  for (int k = 0; k < kTimeLabels; ++k) {
    const int x = left + width * k / (kTimeLabels - 1);
    const Time at = shown.start + (shown.end - shown.start) * k / (kTimeLabels - 1);
    const Qt::Alignment align = k == 0                 ? Qt::AlignLeft
                                : k == kTimeLabels - 1 ? Qt::AlignRight
                                                       : Qt::AlignHCenter;
    // The outer labels are aligned inwards to stay within the plot's width; the others are centred
    // on their ticks.
    const int label_left = k == 0                 ? x
                           : k == kTimeLabels - 1 ? x - label_width
                                                  : x - label_width / 2;
    painter.drawText(
        QRect(label_left, bottom + 2 * unit, label_width, static_cast<int>(kBottomMargin * dpr)),
        static_cast<int>((align | Qt::AlignTop).toInt()), ClockText(at, millis));
    // The last x lies one past the plot, so its tick moves back by a unit.
    painter.fillRect(QRect(x - (k == kTimeLabels - 1 ? unit : 0), bottom, unit, 2 * unit), grid);
  }
  const auto x_of = [&](Time t) {
    return left +
           static_cast<int>(std::lround(duration<double>(t - shown.start).count() /
                                        duration<double>(shown.end - shown.start).count() * width));
  };
  const QColor marked = colours.color(QPalette::Highlight);
  for (const auto& mark : marks_) {
    // A mark outside the span is only left undrawn; it stays set, and the readout goes on using
    // it.
    if (mark && *mark >= shown.start && *mark < shown.end)
      painter.fillRect(QRect(x_of(*mark), top, unit, bottom - top), marked);
  }
  if (cursor_x_ && *cursor_x_ >= area.left() && *cursor_x_ <= area.right()) {
    QColor cross = text;
    cross.setAlpha(160);
    // The cursor is kept in logical pixels, unlike the rest here.
    painter.fillRect(
        QRect(static_cast<int>(std::lround(*cursor_x_ * dpr)), top, unit, bottom - top), cross);
  }
  painter.restore();
}

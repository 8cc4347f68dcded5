#include "platform/qt_window/form_window.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>
#include <algorithm>
#include <cmath>

namespace {

// Platforms without a screen that anyone sees: their screen's size is made up.
bool HasRealScreen() {
  const QString platform = QGuiApplication::platformName();
  return platform != "offscreen" && platform != "minimal";
}

// The factor goes down in steps this small until the panel fits.
constexpr double kFactorStep = 1.0 / 256;

}  // namespace

FormWindow::FormWindow(std::function<QSize(double factor)> least_inner)
    : least_inner_(std::move(least_inner)) {}

void FormWindow::SetOuterWidth(int pixels) {
  outer_width_ = pixels;
  Place();
}

void FormWindow::SetOuterHeight(int pixels) {
  outer_height_ = pixels;
  Place();
}

void FormWindow::SetTop(int pixels) {
  top_ = pixels;
  Place();
}

void FormWindow::ShowPlaced() {
  show();
  if (!screen_watched_ && windowHandle() != nullptr) {
    screen_watched_ = true;
    connect(windowHandle(), &QWindow::screenChanged, this, [this] { Place(); });
  }
  Place();
}

QMargins FormWindow::FrameMargins() const {
  const QRect outer = frameGeometry();
  const QRect inner = geometry();
  return QMargins(inner.left() - outer.left(), inner.top() - outer.top(),
                  outer.right() - inner.right(), outer.bottom() - inner.bottom());
}

QSize FormWindow::AskedOuterSize(const QMargins& frame) const {
  return QSize(outer_width_.value_or(width() + frame.left() + frame.right()),
               outer_height_.value_or(height() + frame.top() + frame.bottom()));
}

// The largest factor, at most 1, at which both the asked outer size and the panel with the
// frame around it fit the screen's available area.
double FormWindow::FittingFactor(const QSize& outer, const QMargins& frame) const {
  if (!HasRealScreen() || screen() == nullptr) return 1;
  const QSize room = screen()->availableGeometry().size();
  const QSize frame_size(frame.left() + frame.right(), frame.top() + frame.bottom());
  const auto fits = [&](double factor) {
    const QSize needed = least_inner_(factor) + frame_size;
    return needed.width() <= room.width() && needed.height() <= room.height();
  };
  double factor = std::min({1.0, static_cast<double>(room.width()) / std::max(1, outer.width()),
                            static_cast<double>(room.height()) / std::max(1, outer.height())});
  factor = std::floor(factor / kFactorStep) * kFactorStep;
  while (factor > kFactorStep && !fits(factor)) factor -= kFactorStep;
  return std::max(factor, kFactorStep);
}

void FormWindow::Place() {
  const QMargins frame = FrameMargins();
  placed_with_ = frame;
  const QSize outer = AskedOuterSize(frame);
  const double factor = FittingFactor(outer, frame);
  if (factor != factor_) {
    factor_ = factor;
    if (on_scale_) on_scale_(factor);
  }
  const QSize asked(
      static_cast<int>(std::floor(outer.width() * factor)) - frame.left() - frame.right(),
      static_cast<int>(std::floor(outer.height() * factor)) - frame.top() - frame.bottom());
  const QSize inner = asked.expandedTo(least_inner_(factor)).expandedTo(QSize(1, 1));
  if (minimumSize() != inner || maximumSize() != inner) setFixedSize(inner);
  // A window's position is its frame's top-left corner. Moving it before it is first shown
  // would also fix its left edge, which stays where the system places the window unless that
  // leaves part of it off the available area.
  if (!top_ || !isVisible()) return;
  const QRect area = HasRealScreen() && screen() != nullptr ? screen()->availableGeometry()
                                                            : QRect(0, 0, 1 << 20, 1 << 20);
  const int outer_width = inner.width() + frame.left() + frame.right();
  const int left = std::max(area.left(), std::min(x(), area.right() + 1 - outer_width));
  const QPoint place(left, area.top() + *top_);
  if (pos() != place) move(place);
}

void FormWindow::PlaceAgainIfFrameChanged() {
  if (isVisible() && FrameMargins() != placed_with_) Place();
}

void FormWindow::closeEvent(QCloseEvent* event) {
  event->accept();
  if (on_close_) on_close_();
}

void FormWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (on_resize_) on_resize_();
  PlaceAgainIfFrameChanged();
}

void FormWindow::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  PlaceAgainIfFrameChanged();
}

// A window manager may tell the frame's size only after its last move of the window: the
// window it frames is activated after that.
void FormWindow::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::ActivationChange) PlaceAgainIfFrameChanged();
}

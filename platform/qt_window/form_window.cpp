#include "platform/qt_window/form_window.h"

#include <QCloseEvent>
#include <algorithm>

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
  Place();
}

QMargins FormWindow::FrameMargins() const {
  const QRect outer = frameGeometry();
  const QRect inner = geometry();
  return QMargins(inner.left() - outer.left(), inner.top() - outer.top(),
                  outer.right() - inner.right(), outer.bottom() - inner.bottom());
}

void FormWindow::Place() {
  const QMargins frame = FrameMargins();
  placed_with_ = frame;
  const int width =
      outer_width_ ? std::max(1, *outer_width_ - frame.left() - frame.right()) : this->width();
  const int height =
      outer_height_ ? std::max(1, *outer_height_ - frame.top() - frame.bottom()) : this->height();
  if (size() != QSize(width, height)) resize(width, height);
  // A window's position is its frame's top-left corner. Moving it before it is first shown
  // would also fix its left edge, which stays where the system places the window.
  if (top_ && isVisible() && y() != *top_) move(x(), *top_);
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

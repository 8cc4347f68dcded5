#include "platform/qt_window/notice_banner.h"

#include <QMouseEvent>
#include <algorithm>

namespace {

constexpr int kShownMilliseconds = 10000;
constexpr int kMargin = 6;
const QColor kNoticeBack(0xFF, 0xFF, 0xE1);
const QColor kNoticeText = Qt::black;

}  // namespace

NoticeBanner::NoticeBanner(QWidget* window, int bottom) : QLabel(window), bottom_(bottom) {
  setObjectName("Notice");
  setWordWrap(true);
  setAlignment(Qt::AlignCenter);
  setFrameShape(QFrame::Box);
  setMargin(kMargin);
  setFocusPolicy(Qt::NoFocus);
  setAutoFillBackground(true);
  QPalette colours = palette();
  colours.setColor(QPalette::Window, kNoticeBack);
  colours.setColor(QPalette::WindowText, kNoticeText);
  setPalette(colours);
  hide();
  expiry_.setSingleShot(true);
  expiry_.setInterval(kShownMilliseconds);
  connect(&expiry_, &QTimer::timeout, this, &NoticeBanner::Dismiss);
}

void NoticeBanner::Show(const QString& message) {
  setText(message);
  FollowWindow();
  raise();
  show();
  expiry_.start();
}

void NoticeBanner::Dismiss() {
  expiry_.stop();
  hide();
}

void NoticeBanner::FollowWindow() {
  const QWidget* window = parentWidget();
  const int width = std::max(1, window->width() - 2 * kMargin);
  const int height = std::min(heightForWidth(width), window->height() - 2 * kMargin);
  const int bottom = std::min(bottom_, window->height()) - kMargin;
  setGeometry(kMargin, std::max(kMargin, bottom - height), width, height);
}

void NoticeBanner::mousePressEvent(QMouseEvent* event) {
  event->accept();
  Dismiss();
}

#include "platform/qt_window/notice_banner.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <algorithm>
#include <climits>

namespace {

// Between the design's lowest edge, the window's edges and the notice: under a window manager's
// frame the strip is only some 18 pixels high.
constexpr int kGap = 1;
constexpr int kPadding = 1;
const QColor kNoticeBack(0xFF, 0xFF, 0xE1);
const QColor kNoticeText = Qt::black;

bool FitsIn(const QFont& font, const QString& text, const QSize& room) {
  const QRect needed = QFontMetrics(font).boundingRect(QRect(0, 0, room.width(), INT_MAX),
                                                       Qt::AlignCenter | Qt::TextWordWrap, text);
  return needed.width() <= room.width() && needed.height() <= room.height();
}

}  // namespace

NoticeBanner::NoticeBanner(QWidget* window, int top) : QLabel(window), top_(top) {
  setObjectName("Notice");
  // A device path such as "<h1>x" shows as written.
  setTextFormat(Qt::PlainText);
  setAlignment(Qt::AlignCenter);
  setMargin(kPadding);
  setFocusPolicy(Qt::NoFocus);
  setAutoFillBackground(true);
  QPalette colours = palette();
  colours.setColor(QPalette::Window, kNoticeBack);
  colours.setColor(QPalette::WindowText, kNoticeText);
  setPalette(colours);
  hide();
}

void NoticeBanner::Show(const QString& message, std::int16_t port) {
  message_ = message;
  port_ = port;
  Place();
  raise();
  show();
}

void NoticeBanner::WithdrawAbout(std::int16_t port) {
  if (isVisible() && port_ != 0 && port_ == port) Dismiss();
}

void NoticeBanner::Dismiss() {
  hide();
  message_.clear();
  port_ = 0;
}

void NoticeBanner::FollowWindow() {
  // A hidden notice takes its place when it is next shown; measuring it meanwhile would load
  // one more font before the window's first paint.
  if (!isHidden()) Place();
}

void NoticeBanner::Place() {
  const QWidget* window = parentWidget();
  QFont least = window->font();
  least.setPointSize(kLeastPoints);
  const int least_line = QFontMetrics(least).height();
  const int least_height = least_line + 2 * (kPadding + frameWidth());
  // Only a window shorter than designed leaves less than that; the notice then takes the bottom.
  const int height = std::max(least_height, window->height() - top_ - 2 * kGap);
  setGeometry(kGap, window->height() - kGap - height, std::max(1, window->width() - 2 * kGap),
              height);
  FitMessage();
}

// The window's font while the whole message fits; smaller, a point at a time, while it does not.
void NoticeBanner::FitMessage() {
  const QSize room =
      contentsRect().marginsRemoved(QMargins(margin(), margin(), margin(), margin())).size();
  QFont font = parentWidget()->font();
  while (font.pointSize() > kLeastPoints && !FitsIn(font, message_, room))
    font.setPointSize(font.pointSize() - 1);
  setFont(font);
  const bool fits = FitsIn(font, message_, room);
  setWordWrap(fits);
  if (fits) {
    setText(message_);
    setToolTip({});
    return;
  }
  QString one_line = message_;
  one_line.replace('\n', ' ');
  setText(QFontMetrics(font).elidedText(one_line, Qt::ElideRight, room.width()));
  setToolTip("<p>" + message_.toHtmlEscaped().replace('\n', "<br>") + "</p>");
}

void NoticeBanner::mousePressEvent(QMouseEvent* event) {
  event->accept();
  Dismiss();
}

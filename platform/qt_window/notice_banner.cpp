#include "platform/qt_window/notice_banner.h"

#include <QAccessible>
#include <QFontMetrics>
#include <QMouseEvent>
#include <algorithm>

#include "platform/qt_window/notice_text.h"

namespace {

// Between the design's lowest edge, the window's edges and the notice: under a window manager's
// frame the strip is only some 18 pixels high.
constexpr int kGap = 1;
constexpr int kPadding = 1;
const QColor kNoticeBack(0xFF, 0xFF, 0xE1);
const QColor kNoticeText = Qt::black;

// Plain text, so that a device path such as "<h1>x" shows as written.
void LookLikeANotice(QLabel& label) {
  label.setTextFormat(Qt::PlainText);
  label.setAlignment(Qt::AlignCenter);
  label.setWordWrap(true);
  label.setMargin(kPadding);
  label.setFocusPolicy(Qt::NoFocus);
  label.setAutoFillBackground(true);
  QPalette colours = label.palette();
  colours.setColor(QPalette::Window, kNoticeBack);
  colours.setColor(QPalette::WindowText, kNoticeText);
  label.setPalette(colours);
  label.hide();
}

QSize TextRoom(const QLabel& label) {
  const int margin = label.margin();
  return label.contentsRect().marginsRemoved(QMargins(margin, margin, margin, margin)).size();
}

}  // namespace

NoticeBanner::NoticeBanner(QWidget* window) : QLabel(window), details_(new QLabel(window)) {
  setObjectName("Notice");
  LookLikeANotice(*this);
  details_->setObjectName("NoticeDetails");
  details_->setFrameShape(QFrame::Box);
  LookLikeANotice(*details_);
  details_->installEventFilter(this);
}

void NoticeBanner::Show(const QString& message, std::int16_t port) {
  message_ = message;
  port_ = port;
  details_->hide();
  Place();
  raise();
  show();
  Announce();
}

bool NoticeBanner::ShowWhole() {
  if (isHidden()) return false;
  if (!shown_whole_) ShowDetails();
  Announce();
  return true;
}

void NoticeBanner::Announce() {
  if (!QAccessible::isActive()) return;
  QAccessibleEvent alert(this, QAccessible::Alert);
  QAccessible::updateAccessibility(&alert);
}

void NoticeBanner::WithdrawAbout(std::int16_t port) {
  if (isVisible() && port_ != 0 && port_ == port) Dismiss();
}

void NoticeBanner::Dismiss() {
  hide();
  details_->hide();
  message_.clear();
  port_ = 0;
}

void NoticeBanner::SetPlaces(int top, const QRect& details) {
  top_ = top;
  details_->setGeometry(details);
  FollowWindow();
}

int NoticeBanner::LeastHeight() const {
  QFont least = parentWidget()->font();
  least.setPointSize(kLeastPoints);
  return QFontMetrics(least).height() + 2 * (kPadding + frameWidth());
}

int NoticeBanner::NeededHeight() const {
  return LeastHeight() + 2 * kGap;
}

void NoticeBanner::FollowWindow() {
  // A hidden notice takes its place when it is next shown; measuring it meanwhile would load
  // one more font before the window's first paint.
  if (!isHidden()) Place();
}

void NoticeBanner::Place() {
  const QWidget* window = parentWidget();
  const int least_height = LeastHeight();
  // Only a window shorter than designed leaves less than that; the notice then takes the bottom.
  const int height = std::max(least_height, window->height() - top_ - 2 * kGap);
  setGeometry(kGap, window->height() - kGap - height, std::max(1, window->width() - 2 * kGap),
              height);
  FitMessage();
}

void NoticeBanner::FitMessage() {
  const FittedNotice fitted =
      FitNotice(message_, parentWidget()->font(), kLeastPoints, TextRoom(*this));
  setFont(fitted.font);
  setText(fitted.text);
  shown_whole_ = fitted.whole;
  setToolTip(fitted.whole ? QString()
                          : "<p>" + message_.toHtmlEscaped().replace('\n', "<br>") + "</p>");
  if (details_->isVisible()) ShowDetails();
}

void NoticeBanner::ShowDetails() {
  const FittedNotice fitted =
      FitNotice(message_, parentWidget()->font(), kLeastPoints, TextRoom(*details_));
  details_->setFont(fitted.font);
  details_->setText(fitted.text);
  details_->raise();
  details_->show();
}

// A click on a notice shown whole, or on its whole text, takes it away; a click on a part shows
// the whole.
void NoticeBanner::mousePressEvent(QMouseEvent* event) {
  event->accept();
  if (shown_whole_ || details_->isVisible())
    Dismiss();
  else
    ShowDetails();
}

bool NoticeBanner::eventFilter(QObject* watched, QEvent* event) {
  if (watched != details_ || event->type() != QEvent::MouseButtonPress)
    return QLabel::eventFilter(watched, event);
  event->accept();
  Dismiss();
  return true;
}

/*
 * Turns keys into slider actions and frames the bar while the keyboard is in use. Handled keys and
 * focus gained by Tab or a shortcut set one flag, losing the focus clears it, and paintEvent reads
 * it after the style has drawn the bar.
 */
#include "platform/qt_window/form_scroll_bar.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>

void FormScrollBar::keyPressEvent(QKeyEvent* event) {
  // Comes before the switch so that a bar focused by a click shows its frame from the first key
  // on, whichever key it is.
  ShowFocus(true);
  SliderAction action = SliderNoAction;
  switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Up:
      action = SliderSingleStepSub;
      break;
    case Qt::Key_Right:
    case Qt::Key_Down:
      action = SliderSingleStepAdd;
      break;
    case Qt::Key_PageUp:
      action = SliderPageStepSub;
      break;
    case Qt::Key_PageDown:
      action = SliderPageStepAdd;
      break;
    case Qt::Key_Home:
      action = SliderToMinimum;
      break;
    case Qt::Key_End:
      action = SliderToMaximum;
      break;
    default:
      // The base class decides here whether the event is accepted.
      QScrollBar::keyPressEvent(event);
      return;
  }
  triggerAction(action);
  event->accept();
}

void FormScrollBar::focusInEvent(QFocusEvent* event) {
  const Qt::FocusReason reason = event->reason();
  if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
      reason == Qt::ShortcutFocusReason)
    ShowFocus(true);
  QScrollBar::focusInEvent(event);
}

void FormScrollBar::focusOutEvent(QFocusEvent* event) {
  ShowFocus(false);
  QScrollBar::focusOutEvent(event);
}

void FormScrollBar::ShowFocus(bool shown) {
  if (focus_shown_ == shown) return;
  focus_shown_ = shown;
  update();
}

void FormScrollBar::paintEvent(QPaintEvent* event) {
  QScrollBar::paintEvent(event);
  if (!focus_shown_ || !hasFocus()) return;
  QPainter painter(this);
  painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
  // The pen is 2 wide and centred on its path, so an inset of 1 keeps the whole frame inside the
  // widget.
  painter.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
}

#pragma once

#include <QScrollBar>

// A horizontal scroll bar that takes the keyboard the way a desktop scroll bar does: Left and
// Up step down, Right and Down step up, Page Up and Page Down move a page, Home and End go to
// the ends. (QScrollBar inverts its key controls, which sends Right towards the minimum.)
// The style draws no focus on a scroll bar; this one frames itself while it has the focus
// from the keyboard, as a focused button or text box shows it, so the window looks as designed
// until the user starts to work with the keys.
class FormScrollBar final : public QScrollBar {
 public:
  explicit FormScrollBar(QWidget* parent) : QScrollBar(Qt::Horizontal, parent) {}

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void ShowFocus(bool shown);

  bool focus_shown_ = false;
};

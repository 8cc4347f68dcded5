#pragma once

#include <QScrollBar>

// A horizontal scroll bar that takes the keyboard the way a desktop scroll bar does: Left and
// Up step down, Right and Down step up, Page Up and Page Down move a page, Home and End go to
// the ends. (QScrollBar inverts its key controls, which sends Right towards the minimum.)
class FormScrollBar final : public QScrollBar {
 public:
  explicit FormScrollBar(QWidget* parent) : QScrollBar(Qt::Horizontal, parent) {}

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};

#pragma once

#include <QObject>

// Counts the paint events of one widget, from an event filter.
class PaintCounter final : public QObject {
 public:
  explicit PaintCounter(QObject& widget) : widget_(widget) { widget_.installEventFilter(this); }
  ~PaintCounter() override { widget_.removeEventFilter(this); }

  int Count() const { return count_; }

 protected:
  bool eventFilter(QObject*, QEvent* event) override;

 private:
  QObject& widget_;
  int count_ = 0;
};

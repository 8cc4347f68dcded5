/*
 * Tallies paint events before the widget gets them, and stops none.
 */
#include "bench/paint_counter.h"

#include <QEvent>

bool PaintCounter::eventFilter(QObject*, QEvent* event) {
  if (event->type() == QEvent::Paint) ++count_;
  return false;
}

/*
 * An event filter that calls its step synchronously for the listed event types, before the watched
 * object handles them.
 */
#include "platform/qt_window/before_input.h"

#include <QEvent>
#include <utility>

namespace {

bool EditsOrPointsIntoTheText(QEvent::Type type) {
  switch (type) {
    // Qt sends this ahead of the KeyPress, so one keystroke can run the step several times.
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::InputMethod:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
    case QEvent::ContextMenu:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::TouchBegin:
      return true;
    default:
      return false;
  }
}

}  // namespace

BeforeInput::BeforeInput(std::function<void()> step, QObject* parent)
    : QObject(parent), step_(std::move(step)) {}

bool BeforeInput::eventFilter(QObject*, QEvent* event) {
  if (EditsOrPointsIntoTheText(event->type())) step_();
  // False lets the event travel on; true would swallow it.
  return false;
}

/*
 * Adds key handling to existing controls without subclassing them. AddKeyboardAccess hangs one
 * event filter and one shortcut on the servo control's parent widget, which owns both. The filter
 * sees key presses before the buttons and the port box do, turning some into a click or a context
 * menu event and letting the rest through.
 */
#include "platform/qt_window/keyboard_access.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QWidget>

#include "panel/control_roles.h"
#include "platform/qt_window/form_controls.h"
#include "platform/qt_window/form_text_box.h"
#include "platform/qt_window/notice_banner.h"

namespace {

bool IsEnter(const QKeyEvent& key) {
  // Keypad Enter carries KeypadModifier, so that bit is masked out; Ctrl+Enter still fails the
  // test.
  return (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter) &&
         (key.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

bool IsMenuKey(const QKeyEvent& key) {
  // Menu counts with any modifiers, F10 with Shift alone: Ctrl+Shift+F10 is passed on.
  return key.key() == Qt::Key_Menu ||
         (key.key() == Qt::Key_F10 && key.modifiers() == Qt::ShiftModifier);
}

class KeyboardAccess final : public QObject {
 public:
  KeyboardAccess(const FormControls& controls, QObject* parent)
      : QObject(parent), port_box_(controls.boxes[TextBoxIndex(kPortBox)]) {
    for (QPushButton* button : controls.buttons) button->installEventFilter(this);
    port_box_->installEventFilter(this);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    const auto& key = static_cast<const QKeyEvent&>(*event);
    if (auto* button = qobject_cast<QPushButton*>(watched); button != nullptr && IsEnter(key)) {
      // The click comes after a short pressed look, so its handlers run after this filter has
      // returned.
      button->animateClick();
      return true;
    }
    if (watched == port_box_ && IsMenuKey(key)) {
      const QPoint at = port_box_->rect().center();
      QContextMenuEvent menu(QContextMenuEvent::Keyboard, at, port_box_->mapToGlobal(at));
      // sendEvent delivers before it returns, so the event can live on the stack.
      QCoreApplication::sendEvent(port_box_, &menu);
      return true;
    }
    return false;
  }

 private:
  QLineEdit* port_box_;
};

}  // namespace

void AddKeyboardAccess(const FormControls& controls) {
  QWidget* window = controls.servo->parentWidget();
  new KeyboardAccess(controls, window);
  // A click shows the notice's whole text; this is the keyboard's way, and a screen reader's.
  NoticeBanner* notice = controls.notice;
  auto* whole_notice = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_N), window);
  // With the notice as context, the connection ends when the notice is destroyed, so the captured
  // pointer never dangles.
  QObject::connect(whole_notice, &QShortcut::activated, notice, [notice] { notice->ShowWhole(); });
}

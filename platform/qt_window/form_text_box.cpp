#include "platform/qt_window/form_text_box.h"

#include <QStyle>
#include <QStyleOptionFrame>

FormTextBox::FormTextBox(const QString& text, QWidget* parent) : QLineEdit(text, parent) {}

void FormTextBox::Show(const QString& text) {
  if (text == this->text()) return;
  if (hasFocus() || !isVisible() || !updatesEnabled()) {
    setText(text);
    return;
  }
  // Qt's own flag for blocked updates, held for this one call only: setUpdatesEnabled(true)
  // would ask for the very repaint of the whole box that is to be saved.
  setAttribute(Qt::WA_UpdatesDisabled, true);
  setText(text);
  setAttribute(Qt::WA_UpdatesDisabled, false);
  update(InsideFrame());
}

QRect FormTextBox::InsideFrame() const {
  QStyleOptionFrame frame;
  initStyleOption(&frame);
  return style()->subElementRect(QStyle::SE_LineEditContents, &frame, this);
}

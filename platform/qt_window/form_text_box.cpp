#include "platform/qt_window/form_text_box.h"

#include <QFontMetrics>
#include <QStyle>
#include <QStyleOptionFrame>

FormTextBox::FormTextBox(const QString& text, QWidget* parent) : QLineEdit(text, parent) {}

namespace {

// QLineEdit lays its text out this far inside its contents on either side, and keeps a pixel
// for the caret after it.
constexpr int kLineMargin = 2;
constexpr int kCaret = 1;

}  // namespace

void FormTextBox::Show(const QString& text) {
  if (text == this->text()) return;
  if (hasFocus() || !isVisible() || !updatesEnabled()) {
    FitFont(text);
    setText(text);
    return;
  }
  // Qt's own flag for blocked updates, held for this one call only: setUpdatesEnabled(true)
  // would ask for the very repaint of the whole box that is to be saved. A new font, too,
  // changes nothing but the text.
  setAttribute(Qt::WA_UpdatesDisabled, true);
  FitFont(text);
  setText(text);
  setAttribute(Qt::WA_UpdatesDisabled, false);
  update(InsideFrame());
}

void FormTextBox::FitFont(const QString& text) {
  QFont fitting = parentWidget() != nullptr ? parentWidget()->font() : font();
  while (fitting.pointSize() > kLeastPoints && !Fits(fitting, text))
    fitting.setPointSize(fitting.pointSize() - 1);
  if (fitting != font()) setFont(fitting);
}

bool FormTextBox::Fits(const QFont& font, const QString& text) const {
  const QRect room = InsideFrame().marginsRemoved(textMargins());
  if (font != measured_font_) {
    measured_font_ = font;
    measured_ = QFontMetrics(font);
  }
  return measured_.horizontalAdvance(text) + kCaret <= room.width() - 2 * kLineMargin;
}

QRect FormTextBox::InsideFrame() const {
  QStyleOptionFrame frame;
  initStyleOption(&frame);
  return style()->subElementRect(QStyle::SE_LineEditContents, &frame, this);
}

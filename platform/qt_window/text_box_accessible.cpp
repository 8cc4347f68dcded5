/*
 * Lets an assistive tool read and edit a FormTextBox through Qt's accessibility interfaces. Access
 * to the widget goes through Box(), which calls CatchUp before handing it out, so that answers and
 * edits start from the current text. Stretches of text are given out only while Shows() holds, and
 * characterRect and the searches around an offset rest on the same check. Offsets are QString
 * positions, and the end of a range is exclusive.
 */
#include "platform/qt_window/text_box_accessible.h"

#include <QFontMetrics>
#include <QLineEdit>
#include <QTextLayout>
#include <QTextLine>
#include <QTextOption>
#include <QValidator>

#include "platform/qt_window/form_text_box.h"

// As Qt describes any line edit, in the same terms, so that a tool finds the box as it finds
// every other one.
TextBoxAccessible::TextBoxAccessible(FormTextBox& box)
    : QAccessibleWidget(&box, QAccessible::EditableText) {
  // Signals are looked up by these strings at run time, so the compiler does not notice a misspelt
  // signature.
  addControllingSignal(QStringLiteral("textChanged(const QString&)"));
  addControllingSignal(QStringLiteral("returnPressed()"));
}

// Null for any other object lets Qt go on to its other factories.
QAccessibleInterface* TextBoxAccessible::ForTextBox(const QString&, QObject* object) {
  auto* box = dynamic_cast<FormTextBox*>(object);
  return box != nullptr ? new TextBoxAccessible(*box) : nullptr;
}

// The cast holds because the constructor accepts nothing but a FormTextBox. CatchUp runs at every
// call, even from const methods, so a question may change the widget.
FormTextBox& TextBoxAccessible::Box() const {
  auto& box = static_cast<FormTextBox&>(*widget());
  box.CatchUp();
  return box;
}

// Whether the text shows as it is, neither hidden nor replaced by stars.
bool TextBoxAccessible::Shows() const {
  return Box().echoMode() == QLineEdit::Normal;
}

// A value of "abc" reads as "***" in the password modes and stays empty under NoEcho. Whatever is
// still empty falls back to the base class, and a description after that to the placeholder.
QString TextBoxAccessible::text(QAccessible::Text kind) const {
  QString text;
  if (kind == QAccessible::Value) {
    FormTextBox& box = Box();
    if (box.echoMode() == QLineEdit::Normal)
      text = box.text();
    else if (box.echoMode() != QLineEdit::NoEcho)
      text = QString(box.text().size(), QLatin1Char('*'));
  }
  if (text.isEmpty()) text = QAccessibleWidget::text(kind);
  if (text.isEmpty() && kind == QAccessible::Description) text = Box().placeholderText();
  return text;
}

void TextBoxAccessible::setText(QAccessible::Text kind, const QString& text) {
  if (kind != QAccessible::Value) {
    QAccessibleWidget::setText(kind, text);
    return;
  }
  // The validator may rewrite the string it is given, so it works on a copy, and that copy is what
  // gets set. Intermediate is refused like Invalid: with a QIntValidator for 10 to 99, "5" changes
  // nothing.
  FormTextBox& box = Box();
  QString checked = text;
  int at = 0;
  if (box.validator() != nullptr &&
      box.validator()->validate(checked, at) != QValidator::Acceptable)
    return;
  box.setText(checked);
}

QAccessible::State TextBoxAccessible::state() const {
  QAccessible::State state = QAccessibleWidget::state();
  const FormTextBox& box = Box();
  state.editable = true;
  if (box.isReadOnly()) state.readOnly = true;
  if (box.echoMode() != QLineEdit::Normal) state.passwordEdit = true;
  state.selectableText = true;
  return state;
}

// The result is a bare void*, and each base class lies at its own address within the object, so
// the cast to the exact interface must come before the type is lost.
void* TextBoxAccessible::interface_cast(QAccessible::InterfaceType type) {
  if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
  if (type == QAccessible::EditableTextInterface)
    return static_cast<QAccessibleEditableTextInterface*>(this);
  return QAccessibleWidget::interface_cast(type);
}

// A line edit has at most one selection, so only index 0 counts. With "ell" selected in "hello"
// the offsets are 1 and 4.
void TextBoxAccessible::selection(int index, int* start, int* end) const {
  *start = *end = 0;
  if (index != 0) return;
  const FormTextBox& box = Box();
  *start = box.selectionStart();
  *end = *start + static_cast<int>(box.selectedText().size());
}

int TextBoxAccessible::selectionCount() const {
  return Box().hasSelectedText() ? 1 : 0;
}

void TextBoxAccessible::addSelection(int start, int end) {
  setSelection(0, start, end);
}

void TextBoxAccessible::removeSelection(int index) {
  if (index == 0) Box().deselect();
}

void TextBoxAccessible::setSelection(int index, int start, int end) {
  // QLineEdit takes a length, not an end: 2 to 5 is passed as 2 and 3.
  if (index == 0) Box().setSelection(start, end - start);
}

int TextBoxAccessible::cursorPosition() const {
  return Box().cursorPosition();
}

void TextBoxAccessible::setCursorPosition(int position) {
  Box().setCursorPosition(position);
}

QString TextBoxAccessible::text(int start, int end) const {
  // A reversed range must not reach mid(), which takes a length of -1 as the whole rest of the
  // text.
  if (start > end || !Shows()) return {};
  return Box().text().mid(start, end - start);
}

// A text around `offset` (-2: the caret) that `find` gives, or none, with no offsets, while the
// box shows nothing.
QString TextBoxAccessible::AroundOffset(int offset, int* start, int* end,
                                        const std::function<QString(int)>& find) const {
  if (!Shows()) {
    *start = *end = -1;
    return {};
  }
  return find(offset == -2 ? cursorPosition() : offset);
}

QString TextBoxAccessible::textBeforeOffset(int offset, QAccessible::TextBoundaryType boundary,
                                            int* start, int* end) const {
  // The qualified call runs Qt's own search; an unqualified one would come back here through the
  // virtual method and never end.
  return AroundOffset(offset, start, end, [&](int at) {
    return QAccessibleTextInterface::textBeforeOffset(at, boundary, start, end);
  });
}

QString TextBoxAccessible::textAfterOffset(int offset, QAccessible::TextBoundaryType boundary,
                                           int* start, int* end) const {
  return AroundOffset(offset, start, end, [&](int at) {
    return QAccessibleTextInterface::textAfterOffset(at, boundary, start, end);
  });
}

QString TextBoxAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType boundary,
                                        int* start, int* end) const {
  return AroundOffset(offset, start, end, [&](int at) {
    return QAccessibleTextInterface::textAtOffset(at, boundary, start, end);
  });
}

int TextBoxAccessible::characterCount() const {
  return static_cast<int>(Box().text().size());
}

// Where the line edit's own layout puts the character, across from the start of its line (cut to
// whole pixels, as Qt does), and down from the top text margin, in screen coordinates.
QRect TextBoxAccessible::characterRect(int offset) const {
  const FormTextBox& box = Box();
  // Empty for an offset outside the text as well as for a hidden text, and both give a null
  // rectangle.
  const QString character = text(offset, offset + 1);
  if (character.isEmpty()) return {};
  QTextLayout layout(box.text(), box.font());
  QTextOption option = layout.textOption();
  option.setTextDirection(box.layoutDirection());
  option.setFlags(QTextOption::IncludeTrailingSpaces);
  layout.setTextOption(option);
  layout.setCacheEnabled(true);
  layout.beginLayout();
  // No width is set on the line, so endLayout lets it take the whole text, and any offset in it
  // can be asked for.
  const QTextLine line = layout.createLine();
  layout.endLayout();
  const QFontMetrics metrics(box.font());
  QRect rect(static_cast<int>(line.cursorToX(offset)), box.textMargins().top(),
             metrics.horizontalAdvance(character), metrics.height());
  rect.moveTo(box.mapToGlobal(rect.topLeft()));
  return rect;
}

int TextBoxAccessible::offsetAtPoint(const QPoint& point) const {
  FormTextBox& box = Box();
  return box.cursorPositionAt(box.mapFromGlobal(point));
}

void TextBoxAccessible::scrollToSubstring(int start, int end) {
  FormTextBox& box = Box();
  // The caret ends at the start, so that is the end of the substring the box keeps in view when
  // both do not fit.
  box.setCursorPosition(end);
  box.setCursorPosition(start);
}

QString TextBoxAccessible::attributes(int offset, int* start, int* end) const {
  *start = *end = offset;
  return {};
}

void TextBoxAccessible::deleteText(int start, int end) {
  // The edit is made on a copy of the text and set as a whole, as in the two methods below.
  FormTextBox& box = Box();
  box.setText(box.text().remove(start, end - start));
}

void TextBoxAccessible::insertText(int offset, const QString& text) {
  FormTextBox& box = Box();
  box.setText(box.text().insert(offset, text));
}

void TextBoxAccessible::replaceText(int start, int end, const QString& text) {
  // One setText for both steps, so the box never holds the text with the old range gone and the
  // new one not yet in. Equal start and end make it an insertion.
  FormTextBox& box = Box();
  box.setText(box.text().replace(start, end - start, text));
}

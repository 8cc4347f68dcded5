#pragma once

#include <functional>

#include <QAccessibleWidget>
#include <QString>

class FormTextBox;

// What an assistive tool sees of a text box of the window: what it sees of any line edit, but
// each question first brings the line edit up to date with the text its face shows, so that the
// tool never reads a text the box no longer shows.
class TextBoxAccessible final : public QAccessibleWidget,
                                public QAccessibleTextInterface,
                                public QAccessibleEditableTextInterface {
 public:
  explicit TextBoxAccessible(FormTextBox& box);

  // Installed with QAccessible::installFactory: this interface for a text box of the window,
  // none for anything else.
  static QAccessibleInterface* ForTextBox(const QString& class_name, QObject* object);

  QString text(QAccessible::Text kind) const override;
  void setText(QAccessible::Text kind, const QString& text) override;
  QAccessible::State state() const override;
  void* interface_cast(QAccessible::InterfaceType type) override;

  void selection(int index, int* start, int* end) const override;
  int selectionCount() const override;
  void addSelection(int start, int end) override;
  void removeSelection(int index) override;
  void setSelection(int index, int start, int end) override;
  int cursorPosition() const override;
  void setCursorPosition(int position) override;
  QString text(int start, int end) const override;
  QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundary, int* start,
                           int* end) const override;
  QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundary, int* start,
                          int* end) const override;
  QString textAtOffset(int offset, QAccessible::TextBoundaryType boundary, int* start,
                       int* end) const override;
  int characterCount() const override;
  QRect characterRect(int offset) const override;
  int offsetAtPoint(const QPoint& point) const override;
  void scrollToSubstring(int start, int end) override;
  QString attributes(int offset, int* start, int* end) const override;

  void deleteText(int start, int end) override;
  void insertText(int offset, const QString& text) override;
  void replaceText(int start, int end, const QString& text) override;

 private:
  // The box, brought up to date.
  FormTextBox& Box() const;
  bool Shows() const;
  QString AroundOffset(int offset, int* start, int* end,
                       const std::function<QString(int)>& find) const;
};

#pragma once

#include <QLineEdit>

// A text box of the window. A written text repaints only the area inside the box's frame, since
// the frame and whatever lies around the box stay as they are; QLineEdit itself repaints the
// whole box for every new text. While the box has the focus, the user may be editing, so a
// written text goes the ordinary way, caret and selection included.
class FormTextBox final : public QLineEdit {
 public:
  FormTextBox(const QString& text, QWidget* parent);

  // Shows `text` unless it shows already.
  void Show(const QString& text);

 private:
  QRect InsideFrame() const;
};

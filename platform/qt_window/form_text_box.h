#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QLineEdit>

// A text box of the window. A written text repaints only the area inside the box's frame, since
// the frame and whatever lies around the box stay as they are; QLineEdit itself repaints the
// whole box for every new text. While the box has the focus, the user may be editing, so a
// written text goes the ordinary way, caret and selection included.
class FormTextBox final : public QLineEdit {
 public:
  FormTextBox(const QString& text, QWidget* parent);

  // Shows `text` unless it shows already: in the window's font while the text fits the box, in a
  // smaller one, a point at a time, while it does not, so that it shows whole rather than cut at
  // the front.
  void Show(const QString& text);

  static constexpr int kLeastPoints = 6;

 private:
  QRect InsideFrame() const;
  // Sets the font the text fits in.
  void FitFont(const QString& text);
  bool Fits(const QFont& font, const QString& text) const;

  // The metrics of the font last measured with: every new reading is measured, nearly always in
  // the same font, and setting metrics up costs more than the measuring.
  mutable QFont measured_font_;
  mutable QFontMetrics measured_{measured_font_};
};

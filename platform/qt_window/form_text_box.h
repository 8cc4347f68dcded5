#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPointer>
#include <vector>

class TextBoxFace;

// A text box of the window. A text written while nobody works in the box shows on its face
// (TextBoxFace): drawn there as the line edit would draw it, so that neither the frame nor
// anything around or under the box is painted again. The line edit holds every text at once,
// for whatever reads it. The line edit paints its inside itself again as soon as the box takes
// the focus, something is dragged over it, or its font, colours, style, place or visibility
// change, until the next text written while it is idle.
class FormTextBox final : public QLineEdit {
 public:
  FormTextBox(const QString& text, QWidget* parent);
  ~FormTextBox() override;

  // Shows `text` unless it shows already: in the window's font while the text fits the box, in a
  // smaller one, a point at a time, while it does not, so that it shows whole rather than cut at
  // the front.
  void Show(const QString& text);
  static constexpr int kLeastPoints = 6;

 protected:
  bool event(QEvent* event) override;
  void changeEvent(QEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  // Shows `text` on the face where the face can draw it; false, with nothing changed, where not.
  bool ShowOnFace(const QString& text);
  // The line edit draws its inside itself again.
  void HideFace();
  QFont WindowFont() const;
  // The window's font, then a point smaller at a time down to the least size.
  const std::vector<QFont>& FontSizes();
  QRect InsideFrame() const;
  // The window's font while the text fits the box, else the first smaller one it fits in, down
  // to the least.
  const QFont& FittingFont(const QString& text);
  // Sets the font and the text without a repaint of the whole box.
  void SetQuietly(const QFont& fitting, const QString& text);
  bool Fits(const QFont& font, const QString& text) const;

  QPointer<TextBoxFace> face_;
  // Kept, so that each size keeps the font engine it was laid out with.
  std::vector<QFont> font_sizes_;
  // InsideFrame, kept while the box's size, style, frame and focus stay as they are.
  mutable QRect inside_;
  mutable bool inside_known_ = false;
  mutable bool inside_framed_ = false;
  // Something is being dragged over the box: it shows where a drop would go.
  bool drag_over_ = false;
  // Show is changing the font, which asks for no repaint of the whole box.
  bool writing_ = false;
  // The metrics of the font last measured with: every new reading is measured, nearly always in
  // the same font, and setting metrics up costs more than the measuring.
  mutable QFont measured_font_;
  mutable QFontMetrics measured_{measured_font_};
};

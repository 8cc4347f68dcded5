#pragma once

#include <QFont>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QTextLayout>
#include <QWidget>
#include <array>
#include <vector>

class QLineEdit;
class QStyle;

// The inside of a text box while nobody works in it: the base colour and the text, drawn as the
// line edit draws them but from a layout made once when the text is written. It lies over the
// inside of the box, opaque, so that a new text paints neither the box's frame nor the canvas
// under the box, and lets every mouse, wheel and drop event through to the box beneath.
class TextBoxFace final : public QWidget {
 public:
  // Lies over `box`, on the box's parent, just above the box; hidden until Show.
  explicit TextBoxFace(QLineEdit& box);

  // Lays `text` out in `font` as the box lays out what it displays, and places it as the box
  // would in `inside`, the area inside the box's frame in the box's coordinates. False where
  // the face cannot draw that text as the box does at all: only a left-to-right line of
  // printable ASCII in a style whose inside is a plain fill.
  bool LayOut(const QString& text, const QFont& font, const QRect& inside);
  // Whether the text last laid out fits the box's line, caret included, so that the box shows
  // it whole and aligned rather than scrolled to its caret.
  bool Fits() const;
  // Whether the face draws the text last laid out exactly as the box would: it fits, and its
  // glyphs stay on the face and within the font's line.
  bool OnFace() const;
  // Shows the text last laid out, in the box's font and colours, over the inside of the box.
  void Show();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  // Whether the box's style, colours and frame leave the inside a plain fill.
  bool PlainInside();
  void Place();
  void MeasureInk(const QString& text);
  // Whether the ink of the text last laid out stays on the face, clear of the rim.
  bool InkOnFace() const;

  // Where the ink of a glyph or text reaches: above and below the baseline, before the pen
  // position and past the advance.
  struct Ink {
    qreal top = 0;
    qreal bottom = 0;
    qreal before = 0;
    qreal after = 0;
  };
  // Of a font laid out in: the line height and ascent, and each printable ASCII glyph's ink.
  struct FontMeasures {
    QFont font;
    int line_height = 0;
    int ascent = 0;
    std::array<Ink, 0x7f - 0x20> glyph_ink{};
  };
  const FontMeasures& Measures(const QFont& font);

  QLineEdit& box_;
  // The style, colours and frame PlainInside last looked at, and what it found.
  struct PlainKey {
    const QStyle* style = nullptr;
    qint64 palette = 0;
    bool framed = false;
    bool operator==(const PlainKey&) const = default;
  };
  PlainKey plain_key_;
  bool plain_ = false;

  QTextLayout line_;
  bool drawable_ = false;
  Ink text_ink_;
  // The box's inside, the part of it the face covers, the text area, and where the line's top
  // left goes, in the box's own coordinates: the face paints in those, moved to its place.
  QRect inside_;
  QRect face_;
  QRect text_area_;
  QPoint top_left_;

  // Each font laid out in; a text that does not fit is laid out in a font or two more, a
  // point smaller each. font_ is the one of the text last laid out.
  std::vector<FontMeasures> measured_;
  const FontMeasures* font_ = nullptr;
};

#include "platform/qt_window/text_box_face.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTextLine>
#include <QTextOption>
#include <algorithm>

namespace {

// QLineEdit keeps its line this far inside the text area, across and down.
constexpr int kLineMarginAcross = 2;
constexpr int kLineMarginDown = 1;
// Fusion shades the outermost pixels of the inside (its top edge and corners) as part of the
// frame; the face leaves them to the box.
constexpr int kShadedRim = 1;

bool PrintableAscii(const QString& text) {
  for (const QChar c : text)
    if (c.unicode() < 0x20 || c.unicode() > 0x7e) return false;
  return true;
}

}  // namespace

// The box's own drawing is matched only where it is known: Fusion fills the inside of the
// frame with the base brush and draws nothing else there but the text. A style sheet, the
// box's or the application's, puts a style of its own in place.
bool TextBoxFace::PlainInside() {
  const PlainKey key{box_.style(), box_.palette().cacheKey(), box_.hasFrame()};
  if (key == plain_key_) return plain_;
  plain_key_ = key;
  plain_ = box_.style()->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) == 0 &&
           box_.styleSheet().isEmpty() && qApp->styleSheet().isEmpty() && box_.hasFrame() &&
           box_.palette().base().style() == Qt::SolidPattern;
  return plain_;
}

TextBoxFace::TextBoxFace(QLineEdit& box) : QWidget(box.parentWidget()), box_(box) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFocusPolicy(Qt::NoFocus);
  line_.setCacheEnabled(true);
  hide();
}

bool TextBoxFace::LayOut(const QString& text, const QFont& font, const QRect& inside) {
  drawable_ = false;
  if (parentWidget() != box_.parentWidget() || box_.layoutDirection() != Qt::LeftToRight ||
      box_.echoMode() != QLineEdit::Normal || !box_.inputMask().isEmpty() ||
      !box_.actions().isEmpty() || (text.isEmpty() && !box_.placeholderText().isEmpty()) ||
      !PrintableAscii(text) || !PlainInside())
    return false;
  // As the line edit lays out the text it displays. A new font, even an equal one, has the
  // layout look its font engine up again.
  if (!(font == line_.font())) line_.setFont(font);
  line_.setText(text);
  QTextOption option = line_.textOption();
  option.setTextDirection(Qt::LeftToRight);
  option.setFlags(QTextOption::IncludeTrailingSpaces);
  line_.setTextOption(option);
  line_.beginLayout();
  line_.createLine();
  line_.endLayout();
  font_ = &Measures(font);
  MeasureInk(text);
  inside_ = inside;
  face_ = inside.adjusted(kShadedRim, kShadedRim, -kShadedRim, -kShadedRim);
  text_area_ = inside.marginsRemoved(box_.textMargins());
  Place();
  drawable_ = true;
  return true;
}

bool TextBoxFace::Fits() const {
  const int width_used = qRound(line_.lineAt(0).naturalTextWidth()) + 1;
  return width_used <= text_area_.width() - 2 * kLineMarginAcross;
}

bool TextBoxFace::OnFace() const {
  // The line edit centres by the text's glyphs where they are taller than the line; a pixel to
  // spare for rounding.
  const bool within_line = text_ink_.bottom - text_ink_.top <= font_->line_height - 1;
  return drawable_ && within_line && Fits() && InkOnFace();
}

void TextBoxFace::Place() {
  const QRect line_area(text_area_.x() + kLineMarginAcross, 0,
                        text_area_.width() - 2 * kLineMarginAcross, font_->line_height);
  const Qt::Alignment alignment = QStyle::visualAlignment(Qt::LeftToRight, box_.alignment());
  int top = text_area_.y() + (text_area_.height() - font_->line_height + 1) / 2;
  switch (alignment & Qt::AlignVertical_Mask) {
    case Qt::AlignTop:
      top = text_area_.y() + kLineMarginDown;
      break;
    case Qt::AlignBottom:
      top = text_area_.y() + text_area_.height() - font_->line_height - kLineMarginDown;
      break;
    default:
      break;
  }
  const int width_used = qRound(line_.lineAt(0).naturalTextWidth()) + 1;
  int indent = 0;
  switch (alignment & ~(Qt::AlignAbsolute | Qt::AlignVertical_Mask)) {
    case Qt::AlignRight:
      indent = width_used - line_area.width() + 1;
      break;
    case Qt::AlignHCenter:
      indent = (width_used - line_area.width()) / 2;
      break;
    default:
      break;
  }
  top_left_ =
      QPoint(line_area.x() - indent, top - (qRound(line_.lineAt(0).ascent()) - font_->ascent));
}

void TextBoxFace::Show() {
  const QRect place = face_.translated(box_.pos());
  if (geometry() != place) setGeometry(place);
  if (isHidden()) {
    show();
    // The rim may still hold the ink of a text the box drew itself.
    box_.update(inside_);
  }
  update();
}

void TextBoxFace::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.translate(-face_.topLeft());
  const QPalette& colours = box_.palette();
  painter.fillRect(face_, colours.base());
  painter.setClipRect(text_area_);
  painter.setPen(colours.text().color());
  line_.draw(&painter, top_left_, {}, text_area_);
}

bool TextBoxFace::InkOnFace() const {
  const QTextLine line = line_.lineAt(0);
  const qreal baseline = top_left_.y() + line.ascent();
  const QRectF ink(QPointF(top_left_.x() - text_ink_.before, baseline + text_ink_.top),
                   QPointF(top_left_.x() + line.naturalTextWidth() + text_ink_.after,
                           baseline + text_ink_.bottom));
  // A pixel to spare for antialiasing.
  return QRectF(face_).contains(ink.adjusted(-1, -1, 1, 1));
}

void TextBoxFace::changeEvent(QEvent* event) {
  // The box's colours may differ between an active and an inactive window.
  if (event->type() == QEvent::ActivationChange) update();
  QWidget::changeEvent(event);
}

const TextBoxFace::FontMeasures& TextBoxFace::Measures(const QFont& font) {
  for (const FontMeasures& known : measured_)
    if (known.font == font) return known;
  // Sizes the box no longer uses are measured again when it does.
  constexpr std::size_t kFonts = 16;
  if (measured_.size() == kFonts) measured_.clear();
  measured_.reserve(kFonts);  // font_ points into it
  FontMeasures& measures = measured_.emplace_back();
  measures.font = font;
  const QFontMetrics metrics(font);
  measures.line_height = metrics.height();
  measures.ascent = metrics.ascent();
  const QFontMetricsF exact(font);
  for (char16_t c = 0x20; c < 0x7f; ++c) {
    const QRectF bounds = exact.boundingRect(QChar(c));
    measures.glyph_ink[c - 0x20] = {bounds.top(), bounds.bottom(),
                                    std::max(0.0, -exact.leftBearing(c)),
                                    std::max(0.0, -exact.rightBearing(c))};
  }
  return measures;
}

void TextBoxFace::MeasureInk(const QString& text) {
  text_ink_ = {};
  for (const QChar c : text) {
    const Ink& glyph = font_->glyph_ink[c.unicode() - 0x20];
    text_ink_.top = std::min(text_ink_.top, glyph.top);
    text_ink_.bottom = std::max(text_ink_.bottom, glyph.bottom);
    text_ink_.before = std::max(text_ink_.before, glyph.before);
    text_ink_.after = std::max(text_ink_.after, glyph.after);
  }
}

#include "platform/qt_window/form_text_box.h"

#include <QEvent>
#include <QFontMetrics>
#include <QStyle>
#include <QStyleOptionFrame>
#include <vector>

#include "platform/qt_window/text_box_face.h"

FormTextBox::FormTextBox(const QString& text, QWidget* parent)
    : QLineEdit(text, parent), face_(new TextBoxFace(*this)) {
  QObject::connect(this, &QObject::objectNameChanged, face_, [face = face_](const QString& name) {
    face->setObjectName(name + QStringLiteral("Face"));
  });
  // A selection made without the focus (by an assistive tool, say) shows on the line edit.
  QObject::connect(this, &QLineEdit::selectionChanged, this, [this] {
    if (hasSelectedText()) HideFace();
  });
}

FormTextBox::~FormTextBox() {
  delete face_.data();
}

namespace {

// QLineEdit lays its text out this far inside its contents on either side, and keeps a pixel
// for the caret after it.
constexpr int kLineMargin = 2;
constexpr int kCaret = 1;

}  // namespace

void FormTextBox::Show(const QString& text) {
  if (text == this->text()) return;
  if (hasFocus() || !isVisible() || !updatesEnabled() || drag_over_) {
    HideFace();
    const QFont& fitting = FittingFont(text);
    if (fitting != font()) setFont(fitting);
    setText(text);
    return;
  }
  if (ShowOnFace(text)) return;
  HideFace();
  SetQuietly(FittingFont(text), text);
  update(InsideFrame());
}

// Qt's own flag for blocked updates, held for this one call only: setUpdatesEnabled(true)
// would ask for the very repaint of the whole box that is to be saved. A new font, too,
// changes nothing but the text.
void FormTextBox::SetQuietly(const QFont& fitting, const QString& text) {
  setAttribute(Qt::WA_UpdatesDisabled, true);
  writing_ = true;
  if (fitting != font()) setFont(fitting);
  setText(text);
  writing_ = false;
  setAttribute(Qt::WA_UpdatesDisabled, false);
}

bool FormTextBox::ShowOnFace(const QString& text) {
  const std::vector<QFont>& sizes = FontSizes();
  const QRect inside = InsideFrame();
  // The face measures as the line edit does, so that it finds the same font FitFont would.
  std::size_t step = 0;
  if (!face_->LayOut(text, sizes[step], inside)) return false;
  while (step + 1 < sizes.size() && !face_->Fits())
    if (!face_->LayOut(text, sizes[++step], inside)) return false;
  if (!face_->OnFace()) return false;
  // The face covers all the line edit would draw of it but the rim, which no text on the face
  // reaches: the line edit takes the text without painting it.
  SetQuietly(sizes[step], text);
  face_->Show();
  return true;
}

void FormTextBox::HideFace() {
  if (face_ != nullptr && !face_->isHidden()) face_->hide();
}

bool FormTextBox::event(QEvent* event) {
  switch (event->type()) {
    case QEvent::DragEnter:
      drag_over_ = true;
      HideFace();
      break;
    case QEvent::DragLeave:
    case QEvent::Drop:
      drag_over_ = false;
      break;
    case QEvent::ContentsRectChange:
      inside_known_ = false;
      HideFace();
      break;
    case QEvent::ZOrderChange:
    case QEvent::ParentChange:
      HideFace();
      break;
    default:
      break;
  }
  return QLineEdit::event(event);
}

void FormTextBox::changeEvent(QEvent* event) {
  switch (event->type()) {
    case QEvent::StyleChange:
    case QEvent::LayoutDirectionChange:
      inside_known_ = false;
      HideFace();
      break;
    case QEvent::FontChange:
      if (!writing_) HideFace();
      break;
    case QEvent::PaletteChange:
    case QEvent::EnabledChange:
      HideFace();
      break;
    default:
      break;
  }
  QLineEdit::changeEvent(event);
}

void FormTextBox::focusInEvent(QFocusEvent* event) {
  inside_known_ = false;
  HideFace();
  QLineEdit::focusInEvent(event);
}

void FormTextBox::focusOutEvent(QFocusEvent* event) {
  inside_known_ = false;
  QLineEdit::focusOutEvent(event);
}

void FormTextBox::moveEvent(QMoveEvent* event) {
  HideFace();
  QLineEdit::moveEvent(event);
}

void FormTextBox::resizeEvent(QResizeEvent* event) {
  inside_known_ = false;
  HideFace();
  QLineEdit::resizeEvent(event);
}

void FormTextBox::hideEvent(QHideEvent* event) {
  HideFace();
  QLineEdit::hideEvent(event);
}

QFont FormTextBox::WindowFont() const {
  return parentWidget() != nullptr ? parentWidget()->font() : font();
}

const std::vector<QFont>& FormTextBox::FontSizes() {
  const QFont window = WindowFont();
  if (!font_sizes_.empty() && font_sizes_.front() == window) return font_sizes_;
  font_sizes_.assign(1, window);
  while (font_sizes_.back().pointSize() > kLeastPoints) {
    QFont smaller = font_sizes_.back();
    smaller.setPointSize(smaller.pointSize() - 1);
    font_sizes_.push_back(smaller);
  }
  return font_sizes_;
}

const QFont& FormTextBox::FittingFont(const QString& text) {
  const std::vector<QFont>& sizes = FontSizes();
  for (const QFont& size : sizes)
    if (Fits(size, text)) return size;
  return sizes.back();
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
  if (inside_known_ && inside_framed_ == hasFrame()) return inside_;
  QStyleOptionFrame frame;
  initStyleOption(&frame);
  inside_ = style()->subElementRect(QStyle::SE_LineEditContents, &frame, this);
  inside_known_ = true;
  inside_framed_ = hasFrame();
  return inside_;
}

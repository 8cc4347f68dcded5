#include "platform/qt_window/qt_panel_view.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>
#include <vector>

#include "platform/qt_window/form_scroll_bar.h"
#include "platform/qt_window/form_window.h"
#include "platform/qt_window/notice_banner.h"
#include "platform/qt_window/panel_canvas.h"
#include "platform/qt_window/view_colour.h"
#include "platform/qt_window/view_geometry.h"

namespace {

// One screen refresh at 60 Hz, whole milliseconds.
constexpr int kRefreshMs = 16;

QString Name(TextBoxName box) {
  return QStringLiteral("Text%1").arg(static_cast<int>(box));
}

QString Name(CommandName button) {
  return QStringLiteral("Command%1").arg(static_cast<int>(button));
}

QFont WindowFont(const FontDesign& design) {
  QFont font(QString::fromUtf8(design.face));
  // Where the face is missing, fall back to another fixed-pitch one.
  font.setStyleHint(QFont::TypeWriter);
  font.setPointSize(design.points);
  font.setWeight(static_cast<QFont::Weight>(design.weight));
  font.setItalic(design.italic);
  font.setUnderline(design.underline);
  font.setStrikeOut(design.strikethrough);
  return font;
}

Qt::Alignment ToQtAlignment(TextAlignment alignment) {
  switch (alignment) {
    case TextAlignment::Centre:
      return Qt::AlignCenter;
    case TextAlignment::Right:
      return Qt::AlignRight | Qt::AlignVCenter;
    case TextAlignment::Left:
      break;
  }
  return Qt::AlignLeft | Qt::AlignVCenter;
}

int TwipsToWindowPixels(float twips) {
  if (!std::isfinite(twips) || twips < 0) {
    throw std::out_of_range("window size or place out of range: " + std::to_string(twips));
  }
  return TwipsToWholePixels(twips);
}

}  // namespace

QtPanelView::QtPanelView(const WindowDesign& design)
    : design_(design), window_(std::make_unique<FormWindow>()) {
  window_->setObjectName("Form1");
  window_->setWindowTitle(QString::fromUtf8(design_.window.caption));
  window_->setFont(WindowFont(design_.window.font));
  window_->resize(TwipsToWholePixels(design_.window.inner_width),
                  TwipsToWholePixels(design_.window.inner_height));
  CreateControls();
  SetTabOrder();
  window_->OnResize([this] {
    canvas_->setGeometry(window_->rect());
    notice_->FollowWindow();
  });
  window_->OnClose([this] { EndProgram(); });
  refresh_.setSingleShot(true);
  refresh_.setTimerType(Qt::PreciseTimer);
  QObject::connect(&refresh_, &QTimer::timeout, window_.get(), [this] { Refresh(); });
}

QtPanelView::~QtPanelView() = default;

void QtPanelView::CreateControls() {
  canvas_ = new PanelCanvas(design_, window_.get());
  canvas_->setObjectName("Canvas");
  canvas_->setGeometry(window_->rect());

  for (const TextBoxDesign& design : design_.text_boxes) {
    auto* box = new QLineEdit(QString::fromUtf8(design.text), window_.get());
    box->setObjectName(Name(design.name));
    box->setGeometry(WidgetRect(design.box));
    box->setAlignment(ToQtAlignment(design.alignment));
    box->setReadOnly(design.read_only);
    QPalette colours = box->palette();
    colours.setColor(QPalette::Base, ToQColor(design.back_colour));
    colours.setColor(QPalette::Text, ToQColor(design.fore_colour));
    box->setPalette(colours);
    const int index = TextBoxIndex(design.name);
    boxes_[index] = box;
    texts_[index] = std::string(design.text);
    QObject::connect(box, &QLineEdit::textEdited, box, [this, index](const QString& typed) {
      texts_[index] = typed.toStdString();
      stale_[index] = false;
    });
  }
  if (std::count(boxes_.begin(), boxes_.end(), nullptr) != 0) {
    throw std::logic_error("the window design lacks a text box");
  }

  if (design_.buttons.size() != buttons_.size()) {
    throw std::logic_error("the window design needs exactly two buttons");
  }
  for (std::size_t i = 0; i < design_.buttons.size(); ++i) {
    const ButtonDesign& design = design_.buttons[i];
    // Back and mask colours belong to the graphical style; a standard button ignores them.
    auto* button = new QPushButton(QString::fromUtf8(design.caption), window_.get());
    button->setObjectName(Name(design.name));
    button->setGeometry(WidgetRect(design.box));
    buttons_[i] = button;
    button_names_[i] = design.name;
  }

  if (design_.scroll_bars.size() != 1) {
    throw std::logic_error("the window design needs exactly one scroll bar");
  }
  const ScrollBarDesign& bar = design_.scroll_bars.front();
  servo_ = new FormScrollBar(window_.get());
  servo_->setObjectName("SERVO");
  servo_->setGeometry(WidgetRect(bar.box));
  servo_->setRange(bar.min, bar.max);
  servo_->setValue(bar.value);
  servo_->setSingleStep(bar.small_change);
  servo_->setPageStep(bar.large_change);
  // Qt's scroll bars skip the focus by default; this one is first in the tab order.
  servo_->setFocusPolicy(Qt::StrongFocus);

  // The notice ends above the row of buttons, whichever stands highest.
  int buttons_top = TwipsToWholePixels(design_.window.inner_height);
  for (const ButtonDesign& button : design_.buttons)
    buttons_top = std::min(buttons_top, TwipsToWholePixels(button.box.top));
  notice_ = new NoticeBanner(window_.get(), buttons_top);
}

void QtPanelView::SetTabOrder() {
  std::vector<std::pair<int, QWidget*>> order;
  for (const TextBoxDesign& design : design_.text_boxes) {
    order.emplace_back(design.tab_index, boxes_[TextBoxIndex(design.name)]);
  }
  for (std::size_t i = 0; i < design_.buttons.size(); ++i) {
    order.emplace_back(design_.buttons[i].tab_index, buttons_[i]);
  }
  order.emplace_back(design_.scroll_bars.front().tab_index, servo_);
  std::sort(order.begin(), order.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  for (std::size_t i = 1; i < order.size(); ++i) {
    QWidget::setTabOrder(order[i - 1].second, order[i].second);
  }
}

void QtPanelView::Start(FormEvents& events) {
  for (std::size_t i = 0; i < buttons_.size(); ++i) {
    QObject::connect(buttons_[i], &QPushButton::clicked, window_.get(),
                     [&events, name = button_names_[i]] { events.Click(name); });
  }
  QObject::connect(servo_, &QScrollBar::valueChanged, window_.get(),
                   [&events] { events.Change(ScrollBarName::SERVO); });
  events.Load();
  if (ended_) return;
  window_->ShowPlaced();
  servo_->setFocus(Qt::OtherFocusReason);
  window_->activateWindow();
}

QWidget& QtPanelView::Window() {
  return *window_;
}

void QtPanelView::SetVisible(ShapeName shape, bool visible) {
  canvas_->SetVisible(shape, visible);
  if (canvas_->HasChanges()) RequestRefresh();
}

void QtPanelView::SetShape(ShapeName shape, std::int16_t kind) {
  canvas_->SetShape(shape, kind);
  if (canvas_->HasChanges()) RequestRefresh();
}

void QtPanelView::SetFillColor(ShapeName shape, std::int32_t colour) {
  canvas_->SetFillColor(shape, colour);
  if (canvas_->HasChanges()) RequestRefresh();
}

void QtPanelView::SetText(TextBoxName box, std::string_view text) {
  const int index = TextBoxIndex(box);
  texts_[index].assign(text);
  stale_[index] = true;
  RequestRefresh();
}

std::string QtPanelView::Text(TextBoxName box) const {
  return texts_[TextBoxIndex(box)];
}

// The first change after a quiet spell shows at the next turn of the event loop; later ones
// wait until a refresh interval has passed since the last refresh.
void QtPanelView::ScheduleRefresh() {
  refresh_pending_ = true;
  const qint64 since = since_refresh_.isValid() ? since_refresh_.elapsed() : kRefreshMs;
  refresh_.start(since >= kRefreshMs ? 0 : static_cast<int>(kRefreshMs - since));
}

void QtPanelView::Refresh() {
  refresh_pending_ = false;
  since_refresh_.start();
  FlushTexts();
  canvas_->RepaintChanged();
}

void QtPanelView::FlushTexts() {
  for (int i = 0; i < kTextBoxCount; ++i) {
    if (!stale_[i]) continue;
    stale_[i] = false;
    const QString text = QString::fromStdString(texts_[i]);
    if (boxes_[i]->text() != text) boxes_[i]->setText(text);
  }
}

std::int16_t QtPanelView::Value(ScrollBarName) const {
  return static_cast<std::int16_t>(servo_->value());
}

void QtPanelView::SetWidth(float twips) {
  window_->SetOuterWidth(TwipsToWindowPixels(twips));
}

void QtPanelView::SetTop(float twips) {
  window_->SetTop(TwipsToWindowPixels(twips));
}

void QtPanelView::SetHeight(float twips) {
  window_->SetOuterHeight(TwipsToWindowPixels(twips));
}

void QtPanelView::Cls() {
  canvas_->Clear();
}

void QtPanelView::EndProgram() {
  if (ended_) return;
  ended_ = true;
  refresh_.stop();
  notice_->Dismiss();
  window_->close();
  QCoreApplication::exit(0);
}

void QtPanelView::ShowNotice(std::string_view message) {
  notice_->Show(QString::fromUtf8(message.data(), static_cast<qsizetype>(message.size())));
}

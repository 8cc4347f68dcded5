#include "platform/qt_window/qt_panel_view.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <cmath>
#include <stdexcept>
#include <utility>

#include "panel/short_text.h"
#include "platform/qt_window/before_input.h"
#include "platform/qt_window/design_drawing.h"
#include "platform/qt_window/form_text_box.h"
#include "platform/qt_window/form_window.h"
#include "platform/qt_window/keyboard_access.h"
#include "platform/qt_window/notice_banner.h"
#include "platform/qt_window/panel_accessibility.h"
#include "platform/qt_window/panel_canvas.h"
#include "platform/qt_window/scaled_design.h"

namespace {

std::array<ShortText, kTextBoxCount> DesignTexts(const WindowDesign& design) {
  std::array<ShortText, kTextBoxCount> texts;
  for (const TextBoxDesign& box : design.text_boxes) texts[TextBoxIndex(box.name)].Assign(box.text);
  return texts;
}

QString FromUtf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

int TwipsToWindowPixels(float twips) {
  if (!std::isfinite(twips) || twips < 0) {
    throw std::out_of_range("window size or place out of range: " + std::to_string(twips));
  }
  return TwipsToWholePixels(twips);
}

}  // namespace

namespace {

// How long a paced refresh waits for the compositor's frame: a window that is hidden or on an
// output that stopped hears of none, and its readings must still be written.
constexpr int kFrameWaitMs = 4 * RefreshThrottle::kIntervalMs;

}  // namespace

RefreshThrottle::RefreshThrottle(std::function<void()> refresh) : refresh_(std::move(refresh)) {
  timer_.setSingleShot(true);
  timer_.setTimerType(Qt::PreciseTimer);
  QObject::connect(&timer_, &QTimer::timeout, [this] { Run(); });
}

void RefreshThrottle::Stop() {
  timer_.stop();
  pending_ = false;
}

void RefreshThrottle::PaceBy(QWindow& window) {
  if (paced_by_ != nullptr) paced_by_->removeEventFilter(this);
  paced_by_ = &window;
  window.installEventFilter(this);
}

// Counted in nanoseconds and rounded down to the timer's whole milliseconds, since the event
// loop's wait rounds up to them: counting whole milliseconds since the last refresh made the
// next one up to two milliseconds late, and a frame that waits for a refresh then waited
// longer than one screen refresh to be painted.
void RefreshThrottle::Schedule() {
  pending_ = true;
  if (paced_by_ != nullptr) {
    if (!frame_asked_) paced_by_->requestUpdate();
    frame_asked_ = true;
    timer_.start(kFrameWaitMs);
    return;
  }
  constexpr qint64 kIntervalNs = qint64{kIntervalMs} * 1'000'000;
  const qint64 since = since_refresh_.isValid() ? since_refresh_.nsecsElapsed() : kIntervalNs;
  const qint64 wait = kIntervalNs - since;
  timer_.start(wait <= 0 ? 0 : static_cast<int>(wait / 1'000'000));
}

void RefreshThrottle::Run() {
  timer_.stop();
  pending_ = false;
  since_refresh_.start();
  refresh_();
}

// The window's own answer to an update request repaints all of it: the refresh repaints only
// what changed, so the request it made is taken here.
bool RefreshThrottle::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::UpdateRequest || watched != paced_by_ || !frame_asked_) return false;
  frame_asked_ = false;
  if (pending_) Run();
  return true;
}

QtPanelView::QtPanelView(const WindowDesign& design)
    : design_(design),
      window_(
          std::make_unique<FormWindow>([this](double factor) { return LeastInnerSize(factor); })),
      controls_(BuildFormControls(design, *window_)),
      accessibility_(std::make_unique<PanelAccessibility>(controls_)),
      texts_(DesignTexts(design)) {
  window_->setObjectName("Form1");
  AddKeyboardAccess(controls_);
  FollowTyping();
  window_->OnResize([this] {
    controls_.canvas->setGeometry(window_->rect());
    controls_.notice->FollowWindow();
  });
  window_->OnScale([this](double factor) { Scale(factor); });
  window_->OnClose([this] {
    if (events_ != nullptr) events_->Closed();
    EndProgram();
  });
}

QtPanelView::~QtPanelView() = default;

QSize QtPanelView::LeastInnerSize(double factor) const {
  const QSize drawn =
      factor == 1 ? DesignExtent(design_) : DesignExtent(ScaledDesign(design_, factor).Design());
  return drawn + QSize(0, controls_.notice->NeededHeight());
}

void QtPanelView::Scale(double factor) {
  if (factor == 1) {
    LayOutFormControls(design_, 1, controls_, *window_);
    scaled_.reset();
    return;
  }
  auto scaled = std::make_unique<ScaledDesign>(design_, factor);
  LayOutFormControls(scaled->Design(), factor, controls_, *window_);
  scaled_ = std::move(scaled);
}

// What the user types is what the box holds from then on. Written texts reach the boxes at the
// next refresh, but always before the user's next key or click: an edit never starts from a
// text the box no longer holds.
void QtPanelView::FollowTyping() {
  auto* before_input = new BeforeInput([this] { FlushTexts(); }, window_.get());
  for (FormTextBox* box : controls_.boxes) box->installEventFilter(before_input);
  for (std::size_t index = 0; index < kTextBoxCount; ++index) {
    QObject::connect(controls_.boxes[index], &QLineEdit::textEdited, window_.get(),
                     [this, index](const QString& typed) {
                       texts_[index].Assign(typed.toStdString());
                       stale_[index] = false;
                     });
  }
}

void QtPanelView::Start(FormEvents& events) {
  events_ = &events;
  for (std::size_t i = 0; i < controls_.buttons.size(); ++i) {
    QObject::connect(controls_.buttons[i], &QPushButton::clicked, window_.get(),
                     [&events, name = controls_.button_names[i]] { events.Click(name); });
  }
  QObject::connect(controls_.servo, &QScrollBar::valueChanged, window_.get(),
                   [&events] { events.Change(ScrollBarName::SERVO); });
  events.Load();
  if (ended_) return;
  window_->ShowPlaced();
  // A Wayland compositor frees the buffer it showed when it tells the frame: painted then, a
  // refresh draws into that buffer again, where one painted before must first copy the whole
  // window into another: a third less CPU on weston at the line rate.
  if (QGuiApplication::platformName().startsWith("wayland") && window_->windowHandle() != nullptr)
    refresh_.PaceBy(*window_->windowHandle());
  destroy_watch_ = std::make_unique<WindowDestroyWatch>(*window_, [this] { window_->close(); });
  controls_.servo->setFocus(Qt::OtherFocusReason);
  window_->activateWindow();
}

QWidget& QtPanelView::Window() {
  return *window_;
}

void QtPanelView::AddMenuEntries(TextBoxName box, MenuEntries entries) {
  ::AddMenuEntries(*controls_.boxes[TextBoxIndex(box)], std::move(entries));
}

void QtPanelView::SetVisible(ShapeName shape, bool visible) {
  controls_.canvas->SetVisible(shape, visible);
  RequestRefreshFor(shape);
}

void QtPanelView::SetShape(ShapeName shape, std::int16_t kind) {
  controls_.canvas->SetShape(shape, kind);
  RequestRefreshFor(shape);
}

void QtPanelView::SetFillColor(ShapeName shape, std::int32_t colour) {
  controls_.canvas->SetFillColor(shape, colour);
  RequestRefreshFor(shape);
}

void QtPanelView::SetText(TextBoxName box, std::string_view text) {
  const std::size_t index = TextBoxIndex(box);
  texts_[index].Assign(text);
  stale_[index] = true;
  refresh_.Request();
}

void QtPanelView::RequestRefreshIfChanged(ShapeName shape) {
  if (controls_.canvas->LooksChanged(shape)) refresh_.Request();
}

std::string QtPanelView::Text(TextBoxName box) const {
  return texts_[TextBoxIndex(box)].ToString();
}

void QtPanelView::RequestRefresh() {
  refresh_.Request();
}

void QtPanelView::SetBeforeRefresh(std::function<bool()> take) {
  before_refresh_ = std::move(take);
}

void QtPanelView::Refresh() {
  const bool again = before_refresh_ && before_refresh_();
  FlushTexts();
  controls_.canvas->RepaintChanged();
  if (again) refresh_.Request();
}

void QtPanelView::FlushTexts() {
  const AccessiblePace::Writing writing(accessibility_->Pace());
  for (std::size_t i = 0; i < kTextBoxCount; ++i) {
    if (!stale_[i]) continue;
    stale_[i] = false;
    controls_.boxes[i]->Show(FromUtf8(texts_[i].View()));
  }
}

std::int16_t QtPanelView::Value(ScrollBarName) const {
  return static_cast<std::int16_t>(controls_.servo->value());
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
  controls_.canvas->Clear();
}

void QtPanelView::EndProgram() {
  if (ended_) return;
  ended_ = true;
  refresh_.Stop();
  controls_.notice->Dismiss();
  window_->close();
  QCoreApplication::exit(0);
}

void QtPanelView::ShowNotice(std::string_view message) {
  controls_.notice->Show(FromUtf8(message));
}

void QtPanelView::ShowPortNotice(std::int16_t port, std::string_view message) {
  controls_.notice->Show(FromUtf8(message), port);
}

void QtPanelView::WithdrawPortNotice(std::int16_t port) {
  controls_.notice->WithdrawAbout(port);
}

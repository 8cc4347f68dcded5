#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWindow>
#include <array>
#include <functional>
#include <memory>
#include <string>

#include "panel/form_events.h"
#include "panel/panel_view.h"
#include "panel/refresh_schedule.h"
#include "panel/short_text.h"
#include "panel/user_notice.h"
#include "panel/window_design.h"
#include "platform/qt_window/form_controls.h"
#include "platform/qt_window/text_box_menu.h"
#include "platform/qt_window/window_destroy_watch.h"

class FormWindow;
class PanelAccessibility;
class QWidget;
class ScaledDesign;

// Runs a refresh at most once per screen refresh (16 ms), however often one is asked for. The
// first request after a quiet spell is served at the next turn of the event loop; later ones
// wait until a refresh interval has passed since the last refresh. No timer runs while nothing
// is asked for. Paced by a window, the screen's refresh is the window's next frame as the
// compositor tells it (QWindow::requestUpdate), with the throttle's own timer only for a window
// that is told of no frame.
class RefreshThrottle : private QObject {
 public:
  static constexpr int kIntervalMs = 16;  // one screen refresh at 60 Hz, whole milliseconds

  explicit RefreshThrottle(std::function<void()> refresh);

  // Here, to be inlined: every property write asks, mostly while a refresh is due already.
  void Request() {
    if (!pending_) Schedule();
  }
  bool Pending() const { return pending_; }
  // Drops a pending refresh.
  void Stop();
  // From now on a refresh waits for the window's next frame instead of the throttle's interval.
  void PaceBy(QWindow& window);

 private:
  void Schedule();
  void Run();
  bool eventFilter(QObject* watched, QEvent* event) override;

  std::function<void()> refresh_;
  QTimer timer_;
  // Kept beside the timer: asking the timer whether it runs costs more than a shape write.
  bool pending_ = false;
  QElapsedTimer since_refresh_;
  QPointer<QWindow> paced_by_;
  // An update request of the window's that is the throttle's, not yet delivered.
  bool frame_asked_ = false;
};

// PanelView over Qt Widgets: the properties of a window built from a WindowDesign.
// Text boxes, buttons and the scroll bar are widgets; the back colour, shapes, lines and
// labels are painted by one canvas under them. Property writes only note what changed; the
// text boxes and the canvas show it at the next refresh, at most one per screen refresh, so a
// fast stream of frames costs a repaint per refresh rather than one per write. Text reads
// the text last written at once.
class QtPanelView final : public PanelView, public UserNotice, public RefreshSchedule {
 public:
  // Creates the window and every control as designed (all shapes as their design has them).
  explicit QtPanelView(const WindowDesign& design);
  ~QtPanelView() override;
  QtPanelView(const QtPanelView&) = delete;
  QtPanelView& operator=(const QtPanelView&) = delete;

  // Connects the controls to the handlers, raises Load once, then shows the window with the
  // focus on the first control in tab order.
  void Start(FormEvents& events);

  QWidget& Window();
  // Entries for the box's context menu, above its standard edit actions.
  void AddMenuEntries(TextBoxName box, MenuEntries entries);
  bool Ended() const { return ended_; }

  void SetVisible(ShapeName shape, bool visible) override;
  void SetShape(ShapeName shape, std::int16_t kind) override;
  void SetFillColor(ShapeName shape, std::int32_t colour) override;
  void SetText(TextBoxName box, std::string_view text) override;
  std::string Text(TextBoxName box) const override;
  std::int16_t Value(ScrollBarName bar) const override;
  void SetWidth(float twips) override;
  void SetTop(float twips) override;
  void SetHeight(float twips) override;
  void Cls() override;
  void EndProgram() override;

  void ShowNotice(std::string_view message) override;
  void ShowPortNotice(std::int16_t port, std::string_view message) override;
  void WithdrawPortNotice(std::int16_t port) override;

  void RequestRefresh() override;
  void SetBeforeRefresh(std::function<bool()> take) override;

 private:
  void FollowTyping();
  // The inner size that holds the design drawn smaller by the factor, and the notice below it.
  QSize LeastInnerSize(double factor) const;
  // Lays every control out again from the design drawn smaller by the factor (1: as designed).
  void Scale(double factor);
  // While a refresh is due, a shape write only changes what that refresh shows. Otherwise every
  // shape looks as last repainted, so this one alone decides whether a refresh is needed. Here,
  // to be inlined: a refresh is due at nearly every write of a stream.
  void RequestRefreshFor(ShapeName shape) {
    if (!refresh_.Pending()) RequestRefreshIfChanged(shape);
  }
  void RequestRefreshIfChanged(ShapeName shape);
  void Refresh();
  void FlushTexts();

  const WindowDesign& design_;
  // The design drawn smaller, while the screen cannot hold it at its own size.
  std::unique_ptr<ScaledDesign> scaled_;
  std::unique_ptr<FormWindow> window_;
  FormControls controls_;
  std::unique_ptr<PanelAccessibility> accessibility_;
  // What each box holds: the text last written, or what the user typed since.
  std::array<ShortText, kTextBoxCount> texts_;
  // Boxes whose widget has yet to show texts_; written out at the next refresh.
  std::array<bool, kTextBoxCount> stale_{};
  std::function<bool()> before_refresh_;
  RefreshThrottle refresh_{[this] { Refresh(); }};
  bool ended_ = false;
  FormEvents* events_ = nullptr;
  // A window destroyed from outside closes as from its title bar.
  std::unique_ptr<WindowDestroyWatch> destroy_watch_;
};

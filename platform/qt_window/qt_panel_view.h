#pragma once

#include <QElapsedTimer>
#include <QTimer>
#include <array>
#include <memory>
#include <string>

#include "platform/interfaces/form_events.h"
#include "platform/interfaces/panel_view.h"
#include "platform/interfaces/user_notice.h"
#include "platform/interfaces/window_design.h"

class FormWindow;
class NoticeBanner;
class PanelCanvas;
class QLineEdit;
class QPushButton;
class QScrollBar;
class QWidget;

// PanelView over Qt Widgets: builds the window and every control from a WindowDesign.
// Text boxes, buttons and the scroll bar are widgets; the back colour, shapes, lines and
// labels are painted by one canvas under them. Property writes only note what changed; the
// text boxes and the canvas show it at the next refresh, at most one per screen refresh, so a
// fast stream of frames costs a repaint per refresh rather than one per write. Text reads
// the text last written at once.
class QtPanelView final : public PanelView, public UserNotice {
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

 private:
  void CreateControls();
  void SetTabOrder();
  // Here, to be inlined: every property write asks, mostly while a refresh is due already.
  void RequestRefresh() {
    if (!refresh_pending_) ScheduleRefresh();
  }
  void ScheduleRefresh();
  void Refresh();
  void FlushTexts();

  const WindowDesign& design_;
  std::unique_ptr<FormWindow> window_;
  PanelCanvas* canvas_ = nullptr;
  NoticeBanner* notice_ = nullptr;
  QScrollBar* servo_ = nullptr;
  std::array<QPushButton*, 2> buttons_{};
  std::array<CommandName, 2> button_names_{};
  std::array<QLineEdit*, kTextBoxCount> boxes_{};
  // What each box holds: the text last written, or what the user typed since.
  std::array<std::string, kTextBoxCount> texts_;
  // Boxes whose widget has yet to show texts_; written out at the next refresh.
  std::array<bool, kTextBoxCount> stale_{};
  QTimer refresh_;
  // Kept beside the timer: asking the timer whether it runs costs more than a shape write.
  bool refresh_pending_ = false;
  QElapsedTimer since_refresh_;
  bool ended_ = false;
};

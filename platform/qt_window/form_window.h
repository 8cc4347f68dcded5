#pragma once

#include <QMargins>
#include <QSize>
#include <QWidget>
#include <functional>
#include <optional>

// The top-level window, of a fixed size: window managers offer no resize or maximize. Takes its
// outer size and top edge as asked, frame included, the top edge counted from the top of the
// screen's available area (below a top bar), and asks again once a window manager has put a
// frame around it: before the window is first mapped its frame is unknown (zero), and without
// a window manager it stays zero, so then the outer size is the inner one.
//
// Where the screen's available area cannot hold that outer size, or what the window shows at
// it, the window asks for the whole panel to be drawn smaller by one factor that makes it fit.
// The inner size never falls below what the panel needs at the factor in force: a frame that
// takes more than the asked outer size leaves it the window grows rather than cut the panel.
class FormWindow final : public QWidget {
 public:
  // least_inner: the inner size the panel needs when drawn smaller by the factor.
  explicit FormWindow(std::function<QSize(double factor)> least_inner);

  void SetOuterWidth(int pixels);
  void SetOuterHeight(int pixels);
  // Takes effect when the window is shown; until then the system's placement stands.
  void SetTop(int pixels);

  // Shows the window where the system puts a new one, then moves its top edge as asked.
  void ShowPlaced();

  void OnClose(std::function<void()> handler) { on_close_ = std::move(handler); }
  void OnResize(std::function<void()> handler) { on_resize_ = std::move(handler); }
  // Called with the new factor, 1 for the panel's own size, before the window takes the size
  // that goes with it.
  void OnScale(std::function<void(double factor)> handler) { on_scale_ = std::move(handler); }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  QMargins FrameMargins() const;
  QSize AskedOuterSize(const QMargins& frame) const;
  double FittingFactor(const QSize& outer, const QMargins& frame) const;
  void Place();
  void PlaceAgainIfFrameChanged();

  std::function<QSize(double)> least_inner_;
  std::optional<int> outer_width_;
  std::optional<int> outer_height_;
  std::optional<int> top_;
  QMargins placed_with_;
  double factor_ = 1;
  bool screen_watched_ = false;
  std::function<void()> on_close_;
  std::function<void()> on_resize_;
  std::function<void(double)> on_scale_;
};

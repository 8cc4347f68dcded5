#pragma once

#include <QMargins>
#include <QWidget>
#include <functional>
#include <optional>

// The top-level window. Takes its outer size and top edge as asked, frame included, and
// asks again once a window manager has put a frame around it: before the window is first
// mapped its frame is unknown (zero), and without a window manager it stays zero, so then
// the outer size is the inner one.
class FormWindow final : public QWidget {
 public:
  FormWindow() = default;

  void SetOuterWidth(int pixels);
  void SetOuterHeight(int pixels);
  // Takes effect when the window is shown; until then the system's placement stands.
  void SetTop(int pixels);

  // Shows the window where the system puts a new one, then moves its top edge as asked.
  void ShowPlaced();

  void OnClose(std::function<void()> handler) { on_close_ = std::move(handler); }
  void OnResize(std::function<void()> handler) { on_resize_ = std::move(handler); }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void moveEvent(QMoveEvent* event) override;

 private:
  QMargins FrameMargins() const;
  void Place();
  void PlaceAgainIfFrameChanged();

  std::optional<int> outer_width_;
  std::optional<int> outer_height_;
  std::optional<int> top_;
  QMargins placed_with_;
  std::function<void()> on_close_;
  std::function<void()> on_resize_;
};

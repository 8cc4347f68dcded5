#pragma once

#include <QAbstractNativeEventFilter>
#include <functional>

class QWidget;

// Tells when the X server destroys the window from outside the program (a window manager's
// destroy, xdotool windowclose). Qt takes no note of that and the program would run on without
// a window, holding the port. Does nothing on other platforms.
class WindowDestroyWatch final : public QAbstractNativeEventFilter {
 public:
  WindowDestroyWatch(const QWidget& window, std::function<void()> destroyed);
  ~WindowDestroyWatch() override;
  WindowDestroyWatch(const WindowDestroyWatch&) = delete;
  WindowDestroyWatch& operator=(const WindowDestroyWatch&) = delete;

  bool nativeEventFilter(const QByteArray& type, void* message, qintptr* result) override;

 private:
  const QWidget& window_;
  std::function<void()> destroyed_;
  bool installed_ = false;
};

/*
 * Calls a callback when the X server reports that the watched widget's window is destroyed. The
 * constructor installs a native event filter on the application, under the xcb platform only, and
 * the destructor removes it. The filter only observes: it returns false on each path, so Qt still
 * handles the event.
 */
#include "platform/qt_window/window_destroy_watch.h"

#include <xcb/xcb.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QWidget>
#include <utility>

namespace {

constexpr std::uint8_t kEventKind = 0x7F;  // the high bit marks an event another client sent

}  // namespace

WindowDestroyWatch::WindowDestroyWatch(const QWidget& window, std::function<void()> destroyed)
    : window_(window), destroyed_(std::move(destroyed)) {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return;
  QCoreApplication::instance()->installNativeEventFilter(this);
  installed_ = true;
}

WindowDestroyWatch::~WindowDestroyWatch() {
  if (installed_ && QCoreApplication::instance())
    QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool WindowDestroyWatch::nativeEventFilter(const QByteArray& type, void* message, qintptr*) {
  if (type != "xcb_generic_event_t") return false;
  const auto* event = static_cast<const xcb_generic_event_t*>(message);
  if ((event->response_type & kEventKind) != XCB_DESTROY_NOTIFY) return false;
  const auto* destroy = static_cast<const xcb_destroy_notify_event_t*>(message);
  // Unlike winId(), this creates no native window; 0 means there is none to match.
  const WId window = window_.internalWinId();
  if (window == 0 || destroy->window != window) return false;
  destroyed_();
  return false;
}

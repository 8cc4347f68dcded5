/*
 * Turns off shared-memory painting through the environment before Qt connects, then enlarges the X
 * socket's send buffer afterwards.
 */
#include "app/x11_settings.h"

#include <QGuiApplication>
#include <QtGlobal>

#if SERVO_PANEL_HAS_XCB
#include <sys/socket.h>
#include <xcb/xcb.h>
#endif

namespace {

bool QtDefaultsWanted() {
  // Unset or non-numeric values read as 0, so "yes" does not bring Qt's defaults back.
  return qEnvironmentVariableIntValue("SERVO_PANEL_X11_DEFAULTS") != 0;
}

}  // namespace

void ApplyX11EnvironmentSettings() {
  if (QtDefaultsWanted() || qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM")) return;
  qputenv("QT_XCB_NO_MITSHM", "1");
}

void ApplyX11ConnectionSettings() {
#if SERVO_PANEL_HAS_XCB
  if (QtDefaultsWanted()) return;
  constexpr int kSendBufferBytes = 2 << 20;  // twenty full repaints of the pulse indicator
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  // The interface is null on other platforms.
  if (!x11 || !x11->connection()) return;
  const int fd = xcb_get_file_descriptor(x11->connection());
  ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &kSendBufferBytes, sizeof kSendBufferBytes);
#endif
}

/*
 * Asks the kernel for a 2 MiB send buffer on the X connection's socket, and does nothing where Qt
 * offers no X11 interface or connection.
 */
#include "app/x11_send_buffer.h"

#include <QGuiApplication>

#if SERVO_PANEL_HAS_XCB
#include <sys/socket.h>
#include <xcb/xcb.h>
#endif

void WidenX11SendBuffer() {
#if SERVO_PANEL_HAS_XCB
  constexpr int kSendBufferBytes = 2 << 20;  // twenty full repaints of the pulse indicator
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (!x11 || !x11->connection()) return;
  const int fd = xcb_get_file_descriptor(x11->connection());
  ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &kSendBufferBytes, sizeof kSendBufferBytes);
#endif
}

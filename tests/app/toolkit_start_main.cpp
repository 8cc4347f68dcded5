// Starts the toolkit as the programs do and reports what it set up: the platform, the
// environment Qt's X11 connection read, and that connection's send buffer.
// toolkit_start <environment|without-display>

#include <sys/socket.h>
#include <xcb/xcb.h>

#include <QGuiApplication>
#include <cstdio>
#include <string>

#include "app/start_toolkit.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const std::string display = argv[1];
  const auto app = StartToolkit(
      argc, argv,
      {.display = display == "without-display" ? ToolkitDisplay::kOffscreenWithoutDisplay
                                               : ToolkitDisplay::kAsTheEnvironmentSays});
  std::printf("platform %s\n", qPrintable(QGuiApplication::platformName()));
  std::printf("no_mitshm %s\n", qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM")
                                    ? qgetenv("QT_XCB_NO_MITSHM").constData()
                                    : "unset");
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  int bytes = 0;
  socklen_t size = sizeof bytes;
  if (x11 && x11->connection() &&
      ::getsockopt(xcb_get_file_descriptor(x11->connection()), SOL_SOCKET, SO_SNDBUF, &bytes,
                   &size) == 0) {
    std::printf("send_buffer %d\n", bytes);
  } else {
    std::printf("send_buffer none\n");
  }
  return 0;
}

#include "platform/qt_serial/line_probe.h"

#ifdef Q_OS_UNIX
#include <poll.h>

namespace {

short Poll(const QSerialPort& port, short events) {
  pollfd line{static_cast<int>(port.handle()), events, 0};
  if (::poll(&line, 1, 0) != 1) return 0;
  return line.revents;
}

constexpr short kFailed = POLLHUP | POLLERR | POLLNVAL;

}  // namespace

bool LineHungUp(const QSerialPort& port) {
  return (Poll(port, POLLIN) & kFailed) != 0;
}

// A hung-up line counts as writable: the write then fails at once and says so.
bool LineTakesBytesNow(const QSerialPort& port) {
  return (Poll(port, POLLOUT) & (POLLOUT | kFailed)) != 0;
}

#else

// Elsewhere QSerialPort reports a vanished device itself and writes never block.
bool LineHungUp(const QSerialPort&) {
  return false;
}
bool LineTakesBytesNow(const QSerialPort&) {
  return true;
}

#endif

#include "platform/qt_serial/serial_hang_up_watch.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include "platform/qt_serial/line_probe.h"

#ifdef Q_OS_UNIX

// An exception notifier: Qt's event dispatchers raise it for POLLERR and POLLHUP (and for
// out-of-band data, which a serial line never has), never for the bytes that come in.
SerialHangUpWatch::SerialHangUpWatch(const QSerialPort& port, std::function<void()> hung_up)
    : notifier_(new QSocketNotifier(port.handle(), QSocketNotifier::Exception)) {
  QObject::connect(notifier_, &QSocketNotifier::activated, notifier_,
                   [&port, notifier = notifier_, hung_up = std::move(hung_up)] {
                     if (!LineHungUp(port)) return;
                     notifier->setEnabled(false);
                     hung_up();
                   });
}

#else

// Elsewhere QSerialPort reports a vanished device as a ResourceError of its own.
SerialHangUpWatch::SerialHangUpWatch(const QSerialPort&, std::function<void()>) {}

#endif

SerialHangUpWatch::~SerialHangUpWatch() {
  if (!notifier_) return;
  notifier_->setEnabled(false);
  // The watch may end inside the notifier's own signal.
  if (QCoreApplication::instance())
    notifier_->deleteLater();
  else
    delete notifier_;
}

/*
 * Picks, among the port's direct children, the read notifier whose descriptor is the port's
 * current one.
 */
#include "platform/qt_serial/read_notifier.h"

QSocketNotifier* ReadNotifierOf(QSerialPort& port) {
  for (QSocketNotifier* notifier : port.findChildren<QSocketNotifier*>(Qt::FindDirectChildrenOnly))
    if (notifier->type() == QSocketNotifier::Read && notifier->socket() == port.handle())
      return notifier;
  return nullptr;
}

#pragma once

#include <QSerialPort>
#include <QSocketNotifier>

// The notifier for bytes coming in on an open port, or null. QSerialPort offers no way to pause
// it; it is the port's child.
QSocketNotifier* ReadNotifierOf(QSerialPort& port);

#pragma once

#include <QSerialPort>

// What the operating system says about an open line right now, without waiting.

// The line has hung up or failed (the board's cable or the USB adapter is gone).
bool LineHungUp(const QSerialPort& port);
// A write would put bytes on the line now instead of failing for want of room.
bool LineTakesBytesNow(const QSerialPort& port);

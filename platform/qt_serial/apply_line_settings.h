#pragma once

#include <QSerialPort>

#include "platform/qt_serial/line_settings.h"

// Hands the line settings to a closed QSerialPort, which applies them all at its next
// open(). No handshake: the board has none.
void ApplyLineSettings(QSerialPort& port, const LineSettings& settings);

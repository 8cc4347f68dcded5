#pragma once

#include <QSerialPort>
#include <functional>

class QSocketNotifier;

// Tells once when an open line hangs up. QSerialPort does not on Linux: its reads just come
// back empty while its read notifier fires without end. The watch wakes only when the line's
// descriptor reports a hang-up or an error, so it costs nothing while the line is well.
class SerialHangUpWatch {
 public:
  // `hung_up` may destroy the watch.
  SerialHangUpWatch(const QSerialPort& port, std::function<void()> hung_up);
  ~SerialHangUpWatch();
  SerialHangUpWatch(const SerialHangUpWatch&) = delete;
  SerialHangUpWatch& operator=(const SerialHangUpWatch&) = delete;

 private:
  QSocketNotifier* notifier_ = nullptr;
};

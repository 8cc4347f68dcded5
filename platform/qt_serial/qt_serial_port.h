#pragma once

#include <QObject>
#include <QPointer>
#include <QSerialPort>
#include <QSocketNotifier>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "panel/refresh_schedule.h"
#include "panel/serial_port.h"
#include "platform/qt_serial/com_port_map.h"
#include "platform/qt_serial/device_watch.h"
#include "platform/qt_serial/line_settings.h"
#include "platform/qt_serial/port_lock.h"
#include "platform/qt_serial/serial_device_enumerator.h"
#include "platform/qt_serial/serial_hang_up_watch.h"
#include "platform/qt_serial/serial_messages.h"

// The received bytes not yet taken by Input, in order of arrival. Whatever one read of the
// line brings is appended whole, however many bytes it holds, so nothing is ever dropped;
// the storage is kept between reads, so taking and appending do not allocate once it has
// grown to the size of the largest read.
class SerialReceiveQueue {
 public:
  // Room for up to `count` bytes after the waiting ones; Commit says how many were written.
  char* Reserve(std::size_t count);
  void Commit(std::size_t written);

  // Up to `most` of the oldest waiting bytes (all of them when `most` is 0); valid until the
  // next Reserve or Clear.
  std::string_view Take(std::size_t most);

  std::size_t Waiting() const { return committed_ - taken_; }
  void Clear();

 private:
  std::string bytes_;
  std::size_t taken_ = 0;
  std::size_t committed_ = 0;
};

// MSComm1 over QSerialPort. It alone touches the device: it opens and closes it, turns each
// read of the line into one OnComm per byte and each failure of the line into one report.
// Nothing here waits: writes are flushed as far as the line takes them and Qt's write
// notifier sends the rest from the event loop.
class QtSerialPort final : public QObject, public SerialPort {
 public:
  // `present` lists the devices that a failed opening names to the user (the system's when
  // null).
  explicit QtSerialPort(ComPortMap map,
                        std::shared_ptr<const SerialDeviceEnumerator> present = nullptr,
                        QObject* parent = nullptr);
  ~QtSerialPort() override;
  QtSerialPort(const QtSerialPort&) = delete;
  QtSerialPort& operator=(const QtSerialPort&) = delete;

  // A failure that happens outside any handler (e.g. the line hung up) is reported here once;
  // the port is closed by then. From the first write of PortOpen True, whether that opening
  // works or not, the port is wanted open: after a failure it is opened again as soon as its
  // device is back (or free), and until then the next servo move tries too. Writing PortOpen
  // False, or another CommPort while the line is down, ends that.
  void SetOnLineFailure(std::function<void(const std::string& message)> report);
  // Told after every successful opening, whatever opened the port, before any byte of the new
  // line is handed over.
  void SetOnOpened(std::function<void()> opened);

  // Bytes that come while the window has a refresh due wait in the line and are taken at the
  // start of that refresh, one read for all of them; the bytes of a fast stream are read as
  // they come. Every byte still raises its own OnComm, in order.
  void PaceReadsBy(RefreshSchedule& schedule);

  // Writing another number while the port is open moves the open port there at once.
  void SetCommPort(std::int16_t port) override;
  std::int16_t CommPort() const override { return comm_port_; }
  // The map may now give another device for CommPort: an open port moves there at once, as
  // for a CommPort write, and one waiting for its device tries the new one at once; a port
  // never opened stays closed.
  void FollowMap();
  void SetSettings(std::string_view settings) override;
  void SetRThreshold(std::int16_t characters) override;
  // Checked, then nothing more: every received byte is kept until Input takes it, whatever
  // the size, so that no byte is ever dropped.
  void SetInBufferSize(std::int16_t characters) override;
  void SetInputLen(std::int16_t characters) override;

  bool PortOpen() const override { return state_ == LineState::Open; }
  void SetPortOpen(bool open) override;

  void SetOutput(std::string_view characters) override;
  std::string Input() override;
  // Measured from one read of the line to the next, less the time the line took to carry the
  // read's other bytes: while reads are held for a refresh, only a read that the line's own
  // notifier woke, after a refresh had found the line quiet, tells it.
  std::int32_t InputQuietMs() const override { return input_quiet_ms_; }

  // The handler must not throw (Form1 catches every failure of its handlers).
  void SetOnComm(std::function<void()> handler) override;

 private:
  enum class LineState { Closed, Opening, Open };
  struct OpenRefusal {
    OpenFailure failure;
    std::string detail;  // as OpenFailureMessage takes it
  };

  // Throws the refusal; a port wanted open then waits for its device.
  void Open();
  // Who opens: the user, by a servo move or a choice of port or device, or the device watch.
  enum class Opener { User, Watch };
  std::optional<OpenRefusal> TryOpen(Opener opener);
  void TakeUpAgain();
  void WaitForDevice(OpenFailure failure);
  std::vector<std::string> WatchedPaths() const;
  // Closes a line that has failed, and waits for its device if the port is wanted open.
  void LoseLine();
  void Close();
  void DeliverReceived();
  void MarkQuietBefore(std::chrono::steady_clock::time_point now, std::size_t bytes);
  void HoldReads();
  void ReleaseReads();
  bool TakeBeforeRefresh();
  void OnPortError(QSerialPort::SerialPortError error);
  void FailLine(const std::string& message);
  std::string DescribeLineFailure(const QString& detail) const;
  std::vector<std::string> PresentDeviceLines() const;

  ComPortMap map_;
  std::shared_ptr<const SerialDeviceEnumerator> present_;
  QSerialPort port_;
  PortLock lock_;  // the lock files other serial tools read, while the port is open
  std::unique_ptr<SerialHangUpWatch> hang_up_watch_;
  SerialReceiveQueue received_;
  // The failure that a call of ours ran into, for that call to throw.
  std::optional<QString> call_failure_;
  bool in_call_ = false;
  LineState state_ = LineState::Closed;
  bool wanted_ = false;
  DeviceWatch device_watch_;
  // The links on the way to the device when it was last looked up (see LinksStamp).
  std::string looked_up_stamp_;
  // The device went away (the line failed, or it was missing at the last opening).
  bool device_gone_ = false;
  // Counts openings and closings; a batch of OnComm stops when the port changes under it.
  std::uint64_t line_generation_ = 0;
  std::size_t unannounced_ = 0;

  RefreshSchedule* schedule_ = nullptr;
  // QSerialPort's own notifier for incoming bytes; off while reads are held for a refresh.
  QPointer<QSocketNotifier> read_notifier_;
  bool holding_ = false;
  bool taking_for_refresh_ = false;
  std::uint64_t reads_ = 0;

  // The quiet before the first byte of the last read that had one to tell, and how many waiting
  // bytes Input takes before it; InputQuietMs reports it for that byte alone.
  std::optional<std::chrono::steady_clock::time_point> last_read_at_;
  std::int32_t read_quiet_ms_ = 0;
  std::size_t quiet_ahead_ = 0;
  bool quiet_pending_ = false;
  std::int32_t input_quiet_ms_ = 0;

  ComPortDevice device_;
  std::int16_t comm_port_ = 1;
  LineSettings settings_;
  std::int16_t r_threshold_ = 0;
  std::int16_t input_len_ = 0;
  std::function<void()> on_comm_;
  std::function<void(const std::string&)> on_line_failure_;
  std::function<void()> on_opened_;
};

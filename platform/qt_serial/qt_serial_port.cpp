#include "platform/qt_serial/qt_serial_port.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

#include "platform/qt_serial/apply_line_settings.h"
#include "platform/qt_serial/device_access.h"
#include "platform/qt_serial/line_probe.h"
#include "platform/qt_serial/port_lock.h"
#include "platform/qt_serial/read_notifier.h"
#include "platform/qt_serial/serial_messages.h"

namespace {

constexpr std::int16_t kFirstPort = 1;
constexpr std::int16_t kLastPort = 255;
// A read this large means a stream faster than a refresh should hold back: a quarter of the
// 4 KiB that a terminal line buffers, 64 KB/s at one read per refresh, well above 9600 baud.
constexpr qint64 kHeldReadLimit = 1024;

OpenFailure ClassifyOpenFailure(QSerialPort::SerialPortError error, const std::string& device) {
  switch (error) {
    case QSerialPort::DeviceNotFoundError:
      return OpenFailure::NoSuchDevice;
    case QSerialPort::PermissionError:
      if (DeviceMissing(device)) return OpenFailure::NoSuchDevice;
      return DeviceDeniesAccess(device) ? OpenFailure::PermissionDenied
                                        : OpenFailure::HeldByAnother;
    default:
      return OpenFailure::Other;
  }
}

std::string OpenFailureDetail(OpenFailure failure, const std::string& device,
                              const QString& qt_words) {
  if (failure == OpenFailure::HeldByAnother) {
    if (const std::optional<LockHolder> holder = LockHolderOf(device))
      return DescribeHolder(*holder);
    return "lock file " + DeviceLockName(device);
  }
  return qt_words.toStdString();
}

// Marks the length of one of our own calls into QSerialPort, so that an error it signals
// meanwhile goes to that call rather than to the line-failure report.
class OwnCall {
 public:
  explicit OwnCall(bool& in_call) : in_call_(in_call) { in_call_ = true; }
  ~OwnCall() { in_call_ = false; }
  OwnCall(const OwnCall&) = delete;
  OwnCall& operator=(const OwnCall&) = delete;

 private:
  bool& in_call_;
};

// How long the line takes to carry one character: a start bit, the data, parity and stop bits.
std::chrono::nanoseconds CharacterTime(const LineSettings& line) {
  const double half_bits = 2.0 * (1 + line.data_bits) + (line.parity == Parity::None ? 0 : 2) +
                           (line.stop_bits == StopBits::One   ? 2
                            : line.stop_bits == StopBits::Two ? 4
                                                              : 3);
  return std::chrono::nanoseconds(static_cast<std::int64_t>(half_bits / 2 * 1e9 / line.baud));
}

}  // namespace

char* SerialReceiveQueue::Reserve(std::size_t count) {
  // Move the waiting bytes to the front first, so the storage never grows past the largest
  // backlog plus one read.
  if (taken_ > 0) {
    std::memmove(bytes_.data(), bytes_.data() + taken_, Waiting());
    committed_ -= taken_;
    taken_ = 0;
  }
  if (bytes_.size() < committed_ + count) bytes_.resize(committed_ + count);
  return bytes_.data() + committed_;
}

void SerialReceiveQueue::Commit(std::size_t written) {
  committed_ = std::min(committed_ + written, bytes_.size());
}

std::string_view SerialReceiveQueue::Take(std::size_t most) {
  const std::size_t count = most == 0 ? Waiting() : std::min(most, Waiting());
  const std::string_view taken(bytes_.data() + taken_, count);
  taken_ += count;
  return taken;
}

void SerialReceiveQueue::Clear() {
  taken_ = 0;
  committed_ = 0;
}

QtSerialPort::QtSerialPort(ComPortMap map, std::shared_ptr<const SerialDeviceEnumerator> present,
                           QObject* parent)
    : QObject(parent),
      map_(std::move(map)),
      present_(present ? std::move(present) : std::make_shared<SystemSerialDevices>()),
      device_watch_([this] { TakeUpAgain(); }) {
  connect(&port_, &QSerialPort::readyRead, this, [this] { DeliverReceived(); });
  connect(&port_, &QSerialPort::errorOccurred, this,
          [this](QSerialPort::SerialPortError error) { OnPortError(error); });
}

QtSerialPort::~QtSerialPort() {
  device_watch_.Stop();
  QObject::disconnect(&port_, nullptr, this, nullptr);
  hang_up_watch_.reset();
  if (port_.isOpen()) port_.close();
}

void QtSerialPort::SetOnLineFailure(std::function<void(const std::string& message)> report) {
  on_line_failure_ = std::move(report);
}

void QtSerialPort::SetOnOpened(std::function<void()> opened) {
  on_opened_ = std::move(opened);
}

void QtSerialPort::PaceReadsBy(RefreshSchedule& schedule) {
  schedule_ = &schedule;
  schedule.SetBeforeRefresh([this] { return TakeBeforeRefresh(); });
}

void QtSerialPort::SetCommPort(std::int16_t port) {
  if (port < kFirstPort || port > kLastPort)
    throw SerialPortError(RefusedValueMessage("CommPort", port, "ports run from 1 to 255"));
  if (port == comm_port_) return;
  comm_port_ = port;
  if (state_ == LineState::Open) {
    Close();
    Open();
    return;
  }
  // The port moved away from while its line was down is not taken up again; the next servo
  // move opens the new one.
  wanted_ = false;
  device_watch_.Stop();
}

void QtSerialPort::FollowMap() {
  if (state_ == LineState::Open)
    Close();
  else if (!device_watch_.Watching())
    return;
  Open();
}

void QtSerialPort::SetSettings(std::string_view settings) {
  settings_ = ParseLineSettings(settings);
}

void QtSerialPort::SetRThreshold(std::int16_t characters) {
  if (characters < 0)
    throw SerialPortError(
        RefusedValueMessage("RThreshold", characters, "it must be 0 (no OnComm) or more"));
  r_threshold_ = characters;
}

void QtSerialPort::SetInBufferSize(std::int16_t characters) {
  if (characters < 1)
    throw SerialPortError(RefusedValueMessage("InBufferSize", characters, "it must be 1 or more"));
}

void QtSerialPort::SetInputLen(std::int16_t characters) {
  if (characters < 0)
    throw SerialPortError(
        RefusedValueMessage("InputLen", characters, "it must be 0 (everything waiting) or more"));
  input_len_ = characters;
}

void QtSerialPort::SetPortOpen(bool open) {
  wanted_ = open;
  if (!open) device_watch_.Stop();
  if (open == PortOpen()) return;
  if (open)
    Open();
  else
    Close();
}

void QtSerialPort::SetOutput(std::string_view characters) {
  if (state_ != LineState::Open) throw SerialPortError(comm_port_, NotOpenMessage(comm_port_));
  if (characters.empty()) return;
  {
    OwnCall call(in_call_);
    port_.write(characters.data(), static_cast<qint64>(characters.size()));
    // Straight to the line if it has room; otherwise Qt's write notifier sends the bytes
    // as soon as it has.
    if (LineTakesBytesNow(port_)) port_.flush();
  }
  if (!call_failure_) return;
  const std::string message = DescribeLineFailure(*call_failure_);
  call_failure_.reset();
  LoseLine();
  throw SerialPortError(comm_port_, message);
}

std::string QtSerialPort::Input() {
  const std::string_view taken = received_.Take(static_cast<std::size_t>(input_len_));
  input_quiet_ms_ = 0;
  if (quiet_pending_ && !taken.empty()) {
    if (quiet_ahead_ == 0) input_quiet_ms_ = read_quiet_ms_;
    quiet_pending_ = quiet_ahead_ >= taken.size();
    quiet_ahead_ -= std::min(quiet_ahead_, taken.size());
  }
  // One character, what each OnComm takes, is put in place rather than copied by the general
  // constructor: this runs for every received byte. One string for both, returned in place.
  std::string characters;
  if (taken.size() == 1)
    characters.push_back(taken.front());
  else
    characters.assign(taken);
  return characters;
}

void QtSerialPort::SetOnComm(std::function<void()> handler) {
  on_comm_ = std::move(handler);
}

void QtSerialPort::Open() {
  const std::optional<OpenRefusal> refusal = TryOpen(Opener::User);
  if (!refusal) return;
  if (wanted_) WaitForDevice(refusal->failure);
  if (refusal->failure == OpenFailure::NoSuchDevice && device_.bound && wanted_)
    throw SerialPortError(comm_port_, MissingBoundDeviceMessage(comm_port_, device_));
  // Only now, as listing the devices takes a while.
  if (refusal->failure == OpenFailure::NoSuchDevice)
    throw SerialPortError(comm_port_,
                          NoSuchDeviceMessage(comm_port_, device_, PresentDeviceLines()));
  if (refusal->failure == OpenFailure::PermissionDenied)
    throw SerialPortError(
        comm_port_, PermissionDeniedMessage(comm_port_, device_, OwnershipOf(device_.device)));
  throw SerialPortError(comm_port_,
                        OpenFailureMessage(comm_port_, device_, refusal->failure, refusal->detail));
}

std::optional<QtSerialPort::OpenRefusal> QtSerialPort::TryOpen(Opener opener) {
  device_ = map_(comm_port_);
  // A pseudo-terminal is taken up again only once a link has been pointed at it anew: its
  // number alone, once freed, comes back with the next terminal window, not with the board.
  const std::string stamp = LinksStamp(WatchedPaths());
  if (opener == Opener::Watch && device_gone_ && IsPseudoTerminal(device_.device) &&
      stamp == looked_up_stamp_)
    return OpenRefusal{OpenFailure::NoSuchDevice, {}};
  looked_up_stamp_ = stamp;
  // Missing whoever else is trying it: Qt takes its lock before it opens, so another program
  // after the same absent device would otherwise read as its holder.
  if (DeviceMissing(device_.device)) {
    device_gone_ = true;
    return OpenRefusal{OpenFailure::NoSuchDevice, {}};
  }
  // QSerialPort would take a lock file in the serial tools' form for stale and overwrite it.
  if (const std::optional<LockHolder> holder = LockHolderOf(device_.device))
    return OpenRefusal{OpenFailure::HeldByAnother, DescribeHolder(*holder)};
  port_.setPortName(QString::fromStdString(device_.device));
  ApplyLineSettings(port_, settings_);
  state_ = LineState::Opening;
  const bool opened = port_.open(QIODevice::ReadWrite);
  const QSerialPort::SerialPortError error = port_.error();
  const QString qt_words = port_.errorString();
  port_.clearError();
  if (!opened) {
    state_ = LineState::Closed;
    const OpenFailure failure = ClassifyOpenFailure(error, device_.device);
    if (failure == OpenFailure::NoSuchDevice) device_gone_ = true;
    return OpenRefusal{failure, OpenFailureDetail(failure, device_.device, qt_words)};
  }
  lock_.Take(device_.device);
  // Frames count from the first byte after the opening; Qt 6.4 leaves older ones waiting.
  port_.clear(QSerialPort::AllDirections);
  port_.clearError();
  state_ = LineState::Open;
  ++line_generation_;
  received_.Clear();
  unannounced_ = 0;
  last_read_at_.reset();
  quiet_pending_ = false;
  read_notifier_ = ReadNotifierOf(port_);
  hang_up_watch_ = std::make_unique<SerialHangUpWatch>(
      port_, [this] { FailLine(HangUpMessage(comm_port_, device_)); });
  device_gone_ = false;
  device_watch_.Stop();
  if (on_opened_) on_opened_();
  return std::nullopt;
}

// The device may be back: the port is taken up again without a word, or the report that the
// line is down stands and the watch goes on.
void QtSerialPort::TakeUpAgain() {
  if (!wanted_ || state_ != LineState::Closed) {
    device_watch_.Stop();
    return;
  }
  if (const std::optional<OpenRefusal> refusal = TryOpen(Opener::Watch))
    WaitForDevice(refusal->failure);
}

// A device that has gone is waited for by the changes on the way to it. One that is there but
// refused (held by another program, or failing) changes nothing there when it frees up, so it
// is asked again now and then as well.
std::vector<std::string> QtSerialPort::WatchedPaths() const {
  if (device_.watch.empty()) return {device_.device};
  return device_.watch;
}

void QtSerialPort::WaitForDevice(OpenFailure failure) {
  const bool refused_while_there =
      failure == OpenFailure::HeldByAnother || failure == OpenFailure::Other;
  device_watch_.Watch(WatchedPaths(), refused_while_there);
}

// A line that fails has lost its device, as far as its number is concerned.
void QtSerialPort::LoseLine() {
  Close();
  device_gone_ = true;
  if (!wanted_) return;
  WaitForDevice(DeviceMissing(device_.device) ? OpenFailure::NoSuchDevice : OpenFailure::Other);
}

void QtSerialPort::Close() {
  // Also where Qt has already closed a line that failed.
  lock_.Release();
  hang_up_watch_.reset();
  holding_ = false;
  read_notifier_ = nullptr;
  state_ = LineState::Closed;
  ++line_generation_;
  received_.Clear();
  unannounced_ = 0;
  last_read_at_.reset();
  quiet_pending_ = false;
  if (!port_.isOpen()) return;
  // Bytes still in Qt's buffer go to this line before it closes.
  if (port_.bytesToWrite() > 0 && LineTakesBytesNow(port_)) port_.flush();
  port_.close();
  port_.clearError();
}

// One read of the line: every byte goes into the queue, then one OnComm per RThreshold
// bytes, all from this one readyRead. A small read holds the next ones for the refresh that
// will show these bytes.
void QtSerialPort::DeliverReceived() {
  const qint64 waiting = port_.bytesAvailable();
  if (waiting <= 0) return;
  const auto now = std::chrono::steady_clock::now();
  char* room = received_.Reserve(static_cast<std::size_t>(waiting));
  const qint64 read = port_.read(room, waiting);
  if (read <= 0) return;
  MarkQuietBefore(now, static_cast<std::size_t>(read));
  received_.Commit(static_cast<std::size_t>(read));
  ++reads_;

  const std::uint64_t generation = line_generation_;
  if (r_threshold_ > 0) {
    unannounced_ += static_cast<std::size_t>(read);
    const auto threshold = static_cast<std::size_t>(r_threshold_);
    while (unannounced_ >= threshold && generation == line_generation_ && on_comm_) {
      unannounced_ -= threshold;
      on_comm_();
    }
  }
  if (generation != line_generation_) return;
  if (read < kHeldReadLimit)
    HoldReads();
  else
    ReleaseReads();
}

// Bytes that a read takes at a refresh, or the first read of a line, may have come at any time
// since the read before: only a read woken by the line itself tells how quiet the line was. And
// the bytes of a read that came late (the program was held up, or an adapter gathered them) took
// the line time to carry: the quiet before the first was at most what is left of the time since
// the last read.
void QtSerialPort::MarkQuietBefore(std::chrono::steady_clock::time_point now, std::size_t bytes) {
  const std::optional<std::chrono::steady_clock::time_point> before = last_read_at_;
  last_read_at_ = now;
  if (!before || taking_for_refresh_) return;
  const auto carried = CharacterTime(settings_) * static_cast<std::int64_t>(bytes - 1);
  const auto quiet =
      std::chrono::duration_cast<std::chrono::milliseconds>(now - *before - carried).count();
  if (quiet <= 0) return;
  read_quiet_ms_ = static_cast<std::int32_t>(std::min<std::int64_t>(quiet, INT32_MAX));
  quiet_ahead_ = received_.Waiting();
  quiet_pending_ = true;
}

void QtSerialPort::HoldReads() {
  if (!schedule_ || !read_notifier_) return;
  read_notifier_->setEnabled(false);
  holding_ = true;
  schedule_->RequestRefresh();
}

void QtSerialPort::ReleaseReads() {
  if (!holding_) return;
  holding_ = false;
  if (read_notifier_) read_notifier_->setEnabled(true);
}

// Takes what waited in the line while reads were held. Once a refresh finds nothing, the
// line is quiet: its next byte wakes the program again.
bool QtSerialPort::TakeBeforeRefresh() {
  if (!holding_) return false;
  const std::uint64_t reads = reads_;
  // A zero timeout: it polls the line once and reads what is there, it never waits.
  taking_for_refresh_ = true;
  port_.waitForReadyRead(0);
  taking_for_refresh_ = false;
  if (port_.error() == QSerialPort::TimeoutError) port_.clearError();
  if (reads_ == reads) ReleaseReads();
  return holding_;
}

void QtSerialPort::OnPortError(QSerialPort::SerialPortError error) {
  if (error == QSerialPort::NoError || error == QSerialPort::TimeoutError) return;
  if (in_call_) {
    if (!call_failure_) call_failure_ = port_.errorString();
    return;
  }
  if (state_ != LineState::Open) return;
  FailLine(DescribeLineFailure(port_.errorString()));
}

void QtSerialPort::FailLine(const std::string& message) {
  LoseLine();
  if (on_line_failure_) on_line_failure_(message);
}

std::vector<std::string> QtSerialPort::PresentDeviceLines() const {
  std::vector<std::string> lines;
  for (const SerialDeviceInfo& device : present_->Present()) lines.push_back(DeviceLine(device));
  return lines;
}

std::string QtSerialPort::DescribeLineFailure(const QString& detail) const {
  return LineHungUp(port_) ? HangUpMessage(comm_port_, device_)
                           : LineFailureMessage(comm_port_, device_, detail.toStdString());
}

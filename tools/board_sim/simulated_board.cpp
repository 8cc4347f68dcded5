#include "tools/board_sim/simulated_board.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cmath>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "tools/board_sim/board_loop.h"

namespace {

std::pair<UniqueFd, UniqueFd> MakeWakePipe() {
  std::array<int, 2> fds{};
  if (pipe2(fds.data(), O_CLOEXEC | O_NONBLOCK) != 0) {
    throw std::system_error(errno, std::generic_category(), "pipe2");
  }
  return {UniqueFd(fds[0]), UniqueFd(fds[1])};
}

BoardOptions Checked(BoardOptions options) {
  if (!std::isfinite(options.bytes_per_second) || options.bytes_per_second <= 0) {
    throw std::invalid_argument("bytes_per_second must be a positive number");
  }
  return options;
}

// The board's thread must not take the program's signals (Ctrl-C belongs to the main thread), so
// it is started with them all blocked; it inherits the mask.
template <typename F>
std::thread StartWithSignalsBlocked(F&& body) {
  sigset_t all;
  sigset_t previous;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &previous);
  std::thread thread(std::forward<F>(body));
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return thread;
}

}  // namespace

SimulatedBoard::SimulatedBoard(BoardOptions options)
    : options_(Checked(options)),
      model_(options_.seed),
      model_epoch_(std::chrono::steady_clock::now()) {
  auto [read_end, write_end] = MakeWakePipe();
  wake_read_ = std::move(read_end);
  wake_write_ = std::move(write_end);
}

SimulatedBoard::~SimulatedBoard() {
  Stop();
}

void SimulatedBoard::Start() {
  if (thread_.joinable()) return;
  DrainWake();
  thread_ = StartWithSignalsBlocked([this] {
    BoardLoop loop(
        {pty_.Master(), wake_read_.Get(), model_, model_epoch_,
         [this](std::span<const std::uint8_t> bytes) { OnServoBytes(bytes); }, bytes_sent_},
        options_.bytes_per_second, servo_position_);
    loop.Run();
    servo_position_ = loop.ServoPosition();
  });
}

void SimulatedBoard::Stop() {
  if (!thread_.joinable()) return;
  Wake();
  thread_.join();
}

void SimulatedBoard::Unplug() {
  Stop();
  pty_.HangUp();
}

void SimulatedBoard::Replug() {
  Stop();
  pty_ = PseudoTerminal();
  Start();
}

std::vector<std::uint8_t> SimulatedBoard::ServoBytesReceived() const {
  std::lock_guard lock(mutex_);
  return servo_bytes_;
}

void SimulatedBoard::SetOnServoByte(std::function<void(std::uint8_t)> on_servo_byte) {
  std::lock_guard lock(mutex_);
  on_servo_byte_ = std::move(on_servo_byte);
}

void SimulatedBoard::OnServoBytes(std::span<const std::uint8_t> bytes) {
  std::function<void(std::uint8_t)> notify;
  {
    std::lock_guard lock(mutex_);
    servo_bytes_.insert(servo_bytes_.end(), bytes.begin(), bytes.end());
    notify = on_servo_byte_;
  }
  // Outside the lock: the callback may well ask for ServoBytesReceived().
  if (notify) {
    for (const std::uint8_t b : bytes) notify(b);
  }
}

void SimulatedBoard::Wake() {
  const std::uint8_t byte = 1;
  // A full pipe already holds a wake-up, so a failed write loses nothing.
  [[maybe_unused]] const ssize_t n = write(wake_write_.Get(), &byte, 1);
}

void SimulatedBoard::DrainWake() {
  std::array<std::uint8_t, 16> buffer{};
  while (read(wake_read_.Get(), buffer.data(), buffer.size()) > 0) {
  }
}

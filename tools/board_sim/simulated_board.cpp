/*
 * Runs the board's loop on a thread of its own and passes the frames it begins and the servo bytes
 * it receives to callbacks. Start() builds a fresh loop around the pseudo-terminal, the model and
 * the byte counter, which outlive it; Stop() wakes the thread and joins it. The mutex guards the
 * callbacks and the received bytes, while the servo position goes from one run to the next without
 * it.
 */
#include "tools/board_sim/simulated_board.h"

#include <cmath>
#include <stdexcept>
#include <utility>

#include "tools/board_sim/board_loop.h"

namespace {

// Runs in the initialiser of options_, the first member, so bad options throw before a
// pseudo-terminal is opened.
BoardOptions Checked(BoardOptions options) {
  if (!std::isfinite(options.bytes_per_second) || options.bytes_per_second <= 0) {
    throw std::invalid_argument("bytes_per_second must be a positive number");
  }
  // A NaN fails both comparisons, so the negated range refuses it too.
  if (options.line && !(options.line->loss >= 0 && options.line->loss <= 1))
    throw std::invalid_argument("the chance of losing a byte must be from 0 to 1");
  return options;
}

}  // namespace

SimulatedBoard::SimulatedBoard(BoardOptions options)
    : options_(Checked(options)),
      model_(options_.seed),
      model_epoch_(std::chrono::steady_clock::now()) {}

SimulatedBoard::~SimulatedBoard() {
  Stop();
}

void SimulatedBoard::Start() {
  if (thread_.joinable()) return;
  wake_.Drain();
  thread_ = StartWithSignalsBlocked([this] {
    BoardLoop::Wiring wiring{pty_.Master(),
                             wake_.ReadEnd(),
                             model_,
                             model_epoch_,
                             [this](std::span<const std::uint8_t> bytes) { OnServoBytes(bytes); },
                             bytes_sent_};
    std::optional<BoardLoop> loop;
    if (options_.line)
      loop.emplace(std::move(wiring),
                   LineSchedule(options_.bytes_per_second, *options_.line, options_.seed),
                   servo_position_);
    else
      loop.emplace(std::move(wiring), options_.bytes_per_second, servo_position_);
    loop->SetOnFrame([this](const TelemetryFrame& frame) {
      std::function<void(const TelemetryFrame&)> notify;
      {
        std::lock_guard lock(mutex_);
        notify = on_frame_;
      }
      if (notify) notify(frame);
    });
    loop->Run();
    // Needs no lock: the next run reads it only after Stop() has joined this one.
    servo_position_ = loop->ServoPosition();
  });
}

void SimulatedBoard::Stop() {
  // Not to be called from the board's callbacks: the thread would be joining itself.
  if (!thread_.joinable()) return;
  wake_.Wake();
  thread_.join();
}

void SimulatedBoard::Unplug() {
  Stop();
  pty_.HangUp();
}

void SimulatedBoard::Replug() {
  Stop();
  // The old thread has to be gone by now, since its loop was given the old master descriptor.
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

void SimulatedBoard::SetOnFrame(std::function<void(const TelemetryFrame&)> on_frame) {
  std::lock_guard lock(mutex_);
  on_frame_ = std::move(on_frame);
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

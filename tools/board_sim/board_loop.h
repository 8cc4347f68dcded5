#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "tools/board_sim/board_model.h"
#include "tools/board_sim/frame_clock.h"
#include "tools/board_sim/line_schedule.h"

// The board's side of the line, run on the board's own thread until the wake descriptor becomes
// readable: frames go out on an absolute schedule, servo bytes come in, and a master that fails
// (nobody holds the slave, EIO) is left alone for a moment rather than polled in a tight loop.
class BoardLoop {
 public:
  using Clock = std::chrono::steady_clock;

  struct Wiring {
    int master;
    int wake;
    BoardModel& model;
    Clock::time_point model_epoch;  // model time is measured from here
    std::function<void(std::span<const std::uint8_t>)> on_servo_bytes;
    std::atomic<std::uint64_t>& bytes_sent;
  };

  // Writes are kept this small so that a frame is never far from its deadline.
  static constexpr std::size_t kChunkBytes = 64;
  // Frames that fall further behind than this (nobody is reading, or the thread was held up) are
  // skipped: a real board talks on whether or not anyone listens.
  static constexpr Clock::duration kMaxLag = std::chrono::milliseconds(100);
  // At high rates frames are due faster than it pays to wake up; they are sent in batches instead.
  static constexpr Clock::duration kShortestSleep = std::chrono::milliseconds(1);
  // How long a failed master is left alone before the next try.
  static constexpr Clock::duration kRetryPause = std::chrono::milliseconds(50);

  BoardLoop(Wiring wiring, double bytes_per_second, std::uint8_t servo_position);
  // A board that keeps its own time on the line: each byte goes out when the schedule says it
  // reaches the port, whether or not anybody holds the port.
  BoardLoop(Wiring wiring, LineSchedule line, std::uint8_t servo_position);

  // Told on the board's thread of each frame as it begins, lost bytes and all.
  void SetOnFrame(std::function<void(const TelemetryFrame&)> on_frame) {
    on_frame_ = std::move(on_frame);
  }

  // Returns when woken; the servo position it last received is kept for the next run.
  void Run();
  std::uint8_t ServoPosition() const { return servo_position_; }

 private:
  bool Resting(Clock::time_point now) const { return now < resume_at_; }
  void Rest(Clock::time_point now);
  void QueueDueFrames(Clock::time_point now);
  void QueueDueBytes(Clock::time_point now);
  std::array<std::uint8_t, TelemetryFrame::kSize> NextFrameBytes(Clock::time_point taken);
  void WritePending(Clock::time_point now);
  void ReadServoBytes(Clock::time_point now);
  void HandleMasterEvents(short revents, Clock::time_point now);
  // Until the next thing to do, or nullopt to wait for an event alone.
  std::optional<Clock::duration> PollTimeout(Clock::time_point now) const;

  Wiring wiring_;
  FrameClock clock_;
  std::uint8_t servo_position_;
  Clock::time_point start_;
  std::uint64_t next_frame_ = 0;
  std::vector<std::uint8_t> pending_;

  struct TimedByte {
    Clock::time_point at;
    std::uint8_t byte;
  };
  std::function<void(const TelemetryFrame&)> on_frame_;
  std::optional<LineSchedule> line_;
  std::deque<TimedByte> on_the_way_;  // bytes of begun frames that have not reached the port
  Clock::time_point resume_at_{};
};

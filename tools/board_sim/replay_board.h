#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tools/board_sim/board_thread.h"
#include "tools/board_sim/frame_log.h"
#include "tools/board_sim/replay_schedule.h"
#include "tools/pseudo_terminal/pseudo_terminal.h"

struct ReplayPace {
  double speed = 1;   // 2 plays twice as fast as recorded
  bool loop = false;  // start again after the last frame
  bool now = false;   // start at once rather than on the first servo byte
};

// The board played back from a log on a pseudo-terminal: the frames go out in the order of the
// log at the pace of its times. The replay waits for the first servo byte, which the panel sends
// as it opens the line, so that no frame goes out before the panel listens. A frame is never
// skipped: while nobody reads, the frames wait and then follow at once. Runs on a thread of its
// own between Start() and Stop().
class ReplayBoard {
 public:
  using Clock = std::chrono::steady_clock;

  // Throws std::invalid_argument for an empty log, std::system_error when the pseudo-terminal
  // fails.
  ReplayBoard(const std::vector<LoggedFrame>& frames, ReplayPace pace);
  ~ReplayBoard();
  ReplayBoard(const ReplayBoard&) = delete;
  ReplayBoard& operator=(const ReplayBoard&) = delete;

  const std::string& DevicePath() const { return pty_.SlavePath(); }

  void Start();
  void Stop();

  // Called on the board's thread for each byte the panel sends.
  void SetOnServoByte(std::function<void(std::uint8_t)> on_servo_byte);
  // Called on the board's thread once the last frame has gone out (never with looping).
  void SetOnFinished(std::function<void(std::uint64_t frames_sent)> on_finished);

  std::uint64_t BytesSent() const { return bytes_sent_; }
  std::uint64_t FramesSent() const { return bytes_sent_ / TelemetryFrame::kSize; }

 private:
  // Writes are kept this small so that a frame is never far from its deadline.
  static constexpr std::size_t kChunkBytes = 64;
  static constexpr Clock::duration kShortestSleep = std::chrono::milliseconds(1);
  static constexpr Clock::duration kRetryPause = std::chrono::milliseconds(50);

  void Run();
  bool Finished() const;
  void QueueDueFrames(Clock::time_point now);
  void WritePending();
  void ReadServoBytes(Clock::time_point now);
  std::optional<Clock::duration> PollTimeout(Clock::time_point now) const;

  std::vector<TelemetryFrame> frames_;
  ReplaySchedule schedule_;
  ReplayPace pace_;
  PseudoTerminal pty_;
  WakePipe wake_;

  // The board's thread alone uses these, between Start() and Stop().
  bool started_ = false;
  Clock::time_point begin_{};
  std::uint64_t next_frame_ = 0;
  std::vector<std::uint8_t> pending_;
  Clock::time_point resume_at_{};
  bool told_finished_ = false;

  std::atomic<std::uint64_t> bytes_sent_ = 0;

  mutable std::mutex mutex_;
  std::function<void(std::uint8_t)> on_servo_byte_;
  std::function<void(std::uint64_t)> on_finished_;

  std::thread thread_;
};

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
#include "tools/board_sim/frame_log_reader.h"
#include "tools/board_sim/replay_schedule.h"
#include "tools/pseudo_terminal/pseudo_terminal.h"

struct ReplayPace {
  double speed = 1;   // 2 plays twice as fast as recorded
  bool loop = false;  // start again after the last frame
  bool now = false;   // start at once rather than on the first servo byte
};

// The board played back from a log on a pseudo-terminal: the frames go out in the order of the
// log at the pace of its times. The log is read as it plays, one frame ahead, so a replay of any
// length takes the same memory, and a FIFO plays as its rows come. The replay waits for the first
// servo byte, which the panel sends as it opens the line, so that no frame goes out before the
// panel listens. A frame is never skipped: while nobody reads, the frames wait and then follow at
// once. Runs on a thread of its own between Start() and Stop(); the log's notes are told there.
class ReplayBoard {
 public:
  using Clock = std::chrono::steady_clock;

  // Throws std::invalid_argument for a speed not above 0 or a loop over a log that cannot be read
  // again (a pipe), std::system_error when the pseudo-terminal fails.
  ReplayBoard(FrameLogReader log, ReplayPace pace);
  ~ReplayBoard();
  ReplayBoard(const ReplayBoard&) = delete;
  ReplayBoard& operator=(const ReplayBoard&) = delete;

  const std::string& DevicePath() const { return pty_.SlavePath(); }

  void Start();
  void Stop();

  // Called on the board's thread for each byte the panel sends.
  void SetOnServoByte(std::function<void(std::uint8_t)> on_servo_byte);
  // Called on the board's thread once the last frame has gone out: at the end of the log (never
  // with looping), or where reading it stopped.
  void SetOnFinished(std::function<void(std::uint64_t frames_sent)> on_finished);

  std::uint64_t BytesSent() const { return bytes_sent_; }
  std::uint64_t FramesSent() const { return bytes_sent_ / TelemetryFrame::kSize; }
  // Why reading the log stopped before its end, if it did; read it after Stop().
  const std::optional<LogNote>& LogStop() const { return log_.Stop(); }

 private:
  // Writes are kept this small so that a frame is never far from its deadline.
  static constexpr std::size_t kChunkBytes = 64;
  static constexpr Clock::duration kShortestSleep = std::chrono::milliseconds(1);
  static constexpr Clock::duration kRetryPause = std::chrono::milliseconds(50);

  void Run();
  bool Finished() const;
  void QueueDueFrames(Clock::time_point now);
  // Reads on to the next frame, into the next pass at the end of one with looping.
  void ReadNextFrame();
  void WritePending();
  void ReadServoBytes(Clock::time_point now);
  std::optional<Clock::duration> PollTimeout(Clock::time_point now) const;

  FrameLogReader log_;
  ReplaySchedule schedule_;
  ReplayPace pace_;
  FrameLogReader::Step reading_ = FrameLogReader::Step::kWait;
  Clock::duration next_due_{};  // of log_.Frame() while reading_ is kFrame
  PseudoTerminal pty_;
  WakePipe wake_;

  // The board's thread alone uses these, between Start() and Stop().
  bool started_ = false;
  Clock::time_point begin_{};
  std::vector<std::uint8_t> pending_;
  Clock::time_point resume_at_{};
  bool told_finished_ = false;

  std::atomic<std::uint64_t> bytes_sent_ = 0;

  mutable std::mutex mutex_;
  std::function<void(std::uint8_t)> on_servo_byte_;
  std::function<void(std::uint64_t)> on_finished_;

  std::thread thread_;
};

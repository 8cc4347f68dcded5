#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "tools/board_sim/board_model.h"
#include "tools/board_sim/board_thread.h"
#include "tools/board_sim/line_schedule.h"
#include "tools/pseudo_terminal/pseudo_terminal.h"
#include "tools/pseudo_terminal/unique_fd.h"

struct BoardOptions {
  double bytes_per_second = 960;  // 9600 baud, 8N1: ten bits on the line for every byte
  std::uint64_t seed = 1;
  // A board that keeps its own time, byte by byte (see LineTiming); without it, whole frames
  // back to back, so that every opening of the port starts on a frame.
  std::optional<LineTiming> line{};
};

// The sensor-and-servo board, played on a pseudo-terminal: open DevicePath() as the serial port and
// it streams telemetry frames at the line's rate, with readings that follow the servo byte it was
// last sent. Runs on a thread of its own between Start() and Stop().
class SimulatedBoard {
 public:
  explicit SimulatedBoard(BoardOptions options = {});  // throws std::system_error
  ~SimulatedBoard();
  SimulatedBoard(const SimulatedBoard&) = delete;
  SimulatedBoard& operator=(const SimulatedBoard&) = delete;

  // The slave side, e.g. /dev/pts/5: what the panel opens.
  const std::string& DevicePath() const { return pty_.SlavePath(); }

  void Start();
  void Stop();

  // As pulling the cable would: the stream stops and the line hangs up; the device is gone.
  void Unplug();
  // As plugging it back in: a new pseudo-terminal, whose DevicePath may differ as a replugged
  // adapter's name may, streaming again from a frame boundary.
  void Replug();

  // Every byte the panel has sent, in order.
  std::vector<std::uint8_t> ServoBytesReceived() const;
  // Called on the board's thread for each byte the panel sends.
  void SetOnServoByte(std::function<void(std::uint8_t)> on_servo_byte);

  std::uint64_t BytesSent() const { return bytes_sent_; }

  // Called on the board's thread for each frame as it begins, whether or not anybody listens.
  void SetOnFrame(std::function<void(const TelemetryFrame&)> on_frame);

 private:
  void OnServoBytes(std::span<const std::uint8_t> bytes);

  BoardOptions options_;
  PseudoTerminal pty_;
  WakePipe wake_;
  BoardModel model_;
  std::chrono::steady_clock::time_point model_epoch_;
  std::atomic<std::uint64_t> bytes_sent_ = 0;
  // Centred at first, like the panel's scroll bar; kept from one run of the thread to the next.
  std::uint8_t servo_position_ = 50;

  mutable std::mutex mutex_;
  std::vector<std::uint8_t> servo_bytes_;
  std::function<void(std::uint8_t)> on_servo_byte_;
  std::function<void(const TelemetryFrame&)> on_frame_;

  std::thread thread_;
};

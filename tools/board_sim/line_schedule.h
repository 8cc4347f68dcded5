#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <random>

// How a board that keeps its own time puts its frames on the line, and how the way to the port
// hands them on. Unlike the default stream of whole frames, each byte goes out at its own time:
// an opening of the port can land anywhere in a frame.
struct LineTiming {
  // From the end of one frame's last byte to the next frame's first; zero: back to back.
  std::chrono::nanoseconds pause{0};
  // A USB adapter's latency timer: the bytes it gathered go to the port each time it runs out.
  // Zero: each byte reaches the port as it leaves the board.
  std::chrono::nanoseconds adapter_latency{0};
  // The chance that a byte is lost on the way, 0 to 1.
  double loss = 0;
  // The byte of its first frame the stream begins with, 0 to 3: a port opened before the board
  // starts then gets what a port opened in the middle of a frame gets.
  std::size_t first_byte = 0;
};

// When each byte of such a stream reaches the port, counted from the start of the stream. The
// adapter's timer starts at a phase the seed draws, and each time it runs out a little late, by
// up to a millisecond (a USB frame), so where it splits a frame wanders. Deterministic for a
// seed; Arrival is asked in order, frame by frame, byte by byte.
class LineSchedule {
 public:
  using Duration = std::chrono::nanoseconds;

  LineSchedule(double bytes_per_second, LineTiming timing, std::uint64_t seed);

  Duration FrameStart(std::uint64_t frame) const;
  // How many frames have begun by `elapsed`.
  std::uint64_t FramesBegunBy(Duration elapsed) const;
  // When byte `index` (0 to 3) of `frame` reaches the port; nullopt when it is lost.
  std::optional<Duration> Arrival(std::uint64_t frame, std::size_t index);

 private:
  Duration Tick(std::int64_t k) const;
  Duration Delivered(Duration sent) const;

  Duration byte_time_;
  Duration frame_period_;
  LineTiming timing_;
  std::uint64_t seed_;
  Duration phase_{0};
  std::mt19937_64 loss_draws_;
};

#pragma once

#include <chrono>
#include <cstdint>

// When each frame of a paced stream is due, counted from the start of the stream: frame k at
// k * 4 / bytes_per_second. Deadlines are absolute, so a late wake-up never shifts the ones after
// it.
class FrameClock {
 public:
  using Duration = std::chrono::nanoseconds;

  explicit FrameClock(double bytes_per_second);

  Duration DueTime(std::uint64_t frame) const;

  // How many frames are due by `elapsed`: the first is due at once.
  std::uint64_t FramesDueBy(Duration elapsed) const;

  // Frames in `span`, at least one.
  std::uint64_t FramesIn(Duration span) const;

 private:
  double frames_per_second_;
};

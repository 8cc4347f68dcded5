/*
 * Converts between frame numbers and time since the stream began, working each answer out from the
 * rate alone so that rounding errors do not add up.
 */
#include "tools/board_sim/frame_clock.h"

#include <algorithm>
#include <cmath>

#include "tools/board_sim/telemetry_frame.h"

namespace {

constexpr double kNanosPerSecond = 1e9;

double Seconds(FrameClock::Duration d) {
  return static_cast<double>(d.count()) / kNanosPerSecond;
}

}  // namespace

FrameClock::FrameClock(double bytes_per_second)
    : frames_per_second_(bytes_per_second / TelemetryFrame::kSize) {}

FrameClock::Duration FrameClock::DueTime(std::uint64_t frame) const {
  return Duration(std::llround(static_cast<double>(frame) / frames_per_second_ * kNanosPerSecond));
}

std::uint64_t FrameClock::FramesDueBy(Duration elapsed) const {
  if (elapsed < Duration::zero()) return 0;
  // The 1 counts frame 0, due at time zero: at 100 frames a second, 25 ms gives 2 + 1 = 3 frames,
  // due at 0, 10 and 20 ms.
  auto due = static_cast<std::uint64_t>(std::floor(Seconds(elapsed) * frames_per_second_)) + 1;
  // Settle rounding either way so that this agrees with DueTime, which decides when the loop wakes.
  while (due > 0 && DueTime(due - 1) > elapsed) --due;
  while (DueTime(due) <= elapsed) ++due;
  return due;
}

std::uint64_t FrameClock::FramesIn(Duration span) const {
  // With 0 here the board loop, which skips ahead to this many frames before the due count, would
  // skip every frame.
  return std::max<std::uint64_t>(
      1, static_cast<std::uint64_t>(std::floor(Seconds(span) * frames_per_second_)));
}

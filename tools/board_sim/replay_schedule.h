#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include "tools/board_sim/frame_log.h"

// When each frame of a replayed log is due, counted from the start of the replay, as the frames
// are read: at the pace the log's times give, scaled by `speed`. A time earlier than the one
// before it (the clock was set back while recording) counts as no time. With looping, a pass
// begins one average frame interval after the last frame of the pass before.
class ReplaySchedule {
 public:
  using Duration = std::chrono::nanoseconds;

  // Due times stop here: no replay waits a century, and a deadline this far from now is still
  // within the clock's range. Far-apart times at a tiny speed, or many passes of a long log,
  // would go beyond what nanoseconds hold.
  static constexpr Duration kLatest = std::chrono::hours(24 * 365 * 100);

  // Throws std::invalid_argument for a speed that is not above 0.
  explicit ReplaySchedule(double speed);

  // The due time of the next frame of the file, recorded at `time`.
  Duration Due(LogTime time);
  // The file starts again from its first frame.
  void StartPass();

 private:
  double speed_;
  std::optional<LogTime> first_;  // of this pass
  Duration latest_{0};            // of this pass's frames, from its first; never decreasing
  std::uint64_t frames_ = 0;      // in this pass
  Duration pass_begins_{0};       // recorded time, from the first pass's first frame
};

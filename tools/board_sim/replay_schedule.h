#pragma once

#include <chrono>
#include <cstdint>
#include <vector>

#include "tools/board_sim/frame_log.h"

// When each frame of a replayed log is due, counted from the start of the replay: at the pace
// the log's times give, scaled by `speed`. A time earlier than the one before it (the clock was
// set back while recording) counts as no time. With looping, frame n is frame n % Size() of pass
// n / Size(); a pass begins one average frame interval after the last frame of the pass before.
class ReplaySchedule {
 public:
  using Duration = std::chrono::nanoseconds;

  ReplaySchedule(const std::vector<LoggedFrame>& frames, double speed);

  std::size_t Size() const { return offsets_.size(); }
  Duration DueTime(std::uint64_t n) const;

 private:
  std::vector<Duration> offsets_;  // from the first frame, never decreasing
  Duration pass_;                  // from the start of one pass to the start of the next
  double speed_;
};

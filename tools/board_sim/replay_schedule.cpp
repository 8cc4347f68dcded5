#include "tools/board_sim/replay_schedule.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {

using Duration = ReplaySchedule::Duration;

// Between passes of a log that spans no time: one frame at 9600 baud, 8N1.
constexpr Duration kFrameAtLineRate = std::chrono::microseconds(4167);

// Both are at most kLatest, so the sum cannot overflow.
Duration Add(Duration a, Duration b) {
  return std::min(a + b, ReplaySchedule::kLatest);
}

}  // namespace

ReplaySchedule::ReplaySchedule(double speed) : speed_(speed) {
  if (!std::isfinite(speed) || speed <= 0) throw std::invalid_argument("speed must be above 0");
}

Duration ReplaySchedule::Due(LogTime time) {
  if (!first_) first_ = time;
  // A log's times lie within 1970 to 2199, less than nanoseconds hold; earlier ones count as 0.
  latest_ = std::clamp(Duration(time - *first_), latest_, kLatest);
  ++frames_;
  const double nanos = static_cast<double>(Add(pass_begins_, latest_).count()) / speed_;
  if (!(nanos < static_cast<double>(kLatest.count()))) return kLatest;
  return Duration(std::llround(nanos));
}

void ReplaySchedule::StartPass() {
  const Duration gap = frames_ > 1 && latest_ > Duration(0)
                           ? latest_ / static_cast<std::int64_t>(frames_ - 1)
                           : kFrameAtLineRate;
  pass_begins_ = Add(pass_begins_, Add(latest_, gap));
  first_.reset();
  latest_ = Duration(0);
  frames_ = 0;
}

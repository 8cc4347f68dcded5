#include "tools/board_sim/replay_schedule.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {

// Between passes of a log that spans no time: one frame at 9600 baud, 8N1.
constexpr ReplaySchedule::Duration kFrameAtLineRate = std::chrono::microseconds(4167);

}  // namespace

ReplaySchedule::ReplaySchedule(const std::vector<LoggedFrame>& frames, double speed)
    : speed_(speed) {
  if (frames.empty()) throw std::invalid_argument("a replay needs at least one frame");
  if (!std::isfinite(speed) || speed <= 0) throw std::invalid_argument("speed must be above 0");
  offsets_.reserve(frames.size());
  Duration latest(0);
  for (const LoggedFrame& f : frames) {
    latest = std::max(latest, Duration(f.time - frames.front().time));
    offsets_.push_back(latest);
  }
  const Duration span = offsets_.back();
  const Duration gap = frames.size() > 1 && span > Duration(0)
                           ? span / static_cast<std::int64_t>(frames.size() - 1)
                           : kFrameAtLineRate;
  pass_ = span + gap;
}

ReplaySchedule::Duration ReplaySchedule::DueTime(std::uint64_t n) const {
  const std::uint64_t pass = n / offsets_.size();
  const Duration recorded = offsets_[n % offsets_.size()];
  const double nanos = (static_cast<double>(pass) * static_cast<double>(pass_.count()) +
                        static_cast<double>(recorded.count())) /
                       speed_;
  return Duration(std::llround(nanos));
}

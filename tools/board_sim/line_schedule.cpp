#include "tools/board_sim/line_schedule.h"

#include <cmath>

#include "tools/board_sim/telemetry_frame.h"

namespace {

using std::chrono::nanoseconds;

constexpr nanoseconds kUsbFrame = std::chrono::milliseconds(1);

// A well-mixed 64-bit number for each (seed, n): the same on every run.
std::uint64_t Mix(std::uint64_t seed, std::uint64_t n) {
  std::uint64_t z = seed + 0x9E3779B97F4A7C15ULL * (n + 1);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

}  // namespace

LineSchedule::LineSchedule(double bytes_per_second, LineTiming timing, std::uint64_t seed)
    : byte_time_(std::llround(1e9 / bytes_per_second)),
      frame_period_(byte_time_ * static_cast<std::int64_t>(TelemetryFrame::kSize) + timing.pause),
      timing_(timing),
      seed_(seed),
      loss_draws_(seed) {
  if (timing_.adapter_latency > nanoseconds::zero())
    phase_ = nanoseconds(static_cast<std::int64_t>(
        Mix(seed_, 0) % static_cast<std::uint64_t>(timing_.adapter_latency.count())));
}

LineSchedule::Duration LineSchedule::FrameStart(std::uint64_t frame) const {
  return frame_period_ * static_cast<std::int64_t>(frame);
}

std::uint64_t LineSchedule::FramesBegunBy(Duration elapsed) const {
  if (elapsed < Duration::zero()) return 0;
  return static_cast<std::uint64_t>(elapsed / frame_period_) + 1;
}

std::optional<LineSchedule::Duration> LineSchedule::Arrival(std::uint64_t frame,
                                                            std::size_t index) {
  // Drawn for every byte, lost or not, so that the losses do not depend on the timing.
  const bool lost = std::uniform_real_distribution<double>(0, 1)(loss_draws_) < timing_.loss;
  if (lost || (frame == 0 && index < timing_.first_byte)) return std::nullopt;
  // A byte is the port's once its stop bit is in.
  const Duration sent = FrameStart(frame) + byte_time_ * static_cast<std::int64_t>(index + 1);
  return Delivered(sent);
}

LineSchedule::Duration LineSchedule::Tick(std::int64_t k) const {
  const auto late =
      nanoseconds(static_cast<std::int64_t>(Mix(seed_, static_cast<std::uint64_t>(k) + 1) %
                                            static_cast<std::uint64_t>(kUsbFrame.count())));
  return phase_ + timing_.adapter_latency * k + late;
}

// The first time the adapter's timer runs out once the byte is in.
LineSchedule::Duration LineSchedule::Delivered(Duration sent) const {
  if (timing_.adapter_latency <= nanoseconds::zero()) return sent;
  std::int64_t k = (sent - phase_) / timing_.adapter_latency;
  if (k > 0 && Tick(k - 1) >= sent) --k;
  while (Tick(k) < sent) ++k;
  return Tick(k);
}

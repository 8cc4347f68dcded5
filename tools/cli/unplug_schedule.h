#pragma once

#include <chrono>
#include <optional>

// When the simulated board pulls its cable and when it plugs it back in.
struct UnplugPlan {
  std::optional<std::chrono::milliseconds> every;  // plugged in this long before each unplug
  std::chrono::milliseconds away{2000};            // how long each unplug lasts
};

// The plan followed over time: changes come when due, or at once when asked for (a signal).
class UnplugSchedule {
 public:
  using Clock = std::chrono::steady_clock;

  UnplugSchedule(UnplugPlan plan, Clock::time_point plugged_at);

  bool Plugged() const { return plugged_; }
  // When the next change is due; nothing while plugged in without a schedule.
  std::optional<Clock::time_point> NextChange() const;
  // The board has been unplugged or plugged back in at `now`, as due or when asked.
  void Changed(Clock::time_point now);

 private:
  UnplugPlan plan_;
  bool plugged_ = true;
  Clock::time_point since_;
};

/*
 * Works out when the cable next changes, counting from the last change, so Changed must be called
 * after each one. An unplugged board has a due time even without `every`.
 */
#include "tools/cli/unplug_schedule.h"

UnplugSchedule::UnplugSchedule(UnplugPlan plan, Clock::time_point plugged_at)
    : plan_(plan), since_(plugged_at) {}

std::optional<UnplugSchedule::Clock::time_point> UnplugSchedule::NextChange() const {
  if (!plugged_) return since_ + plan_.away;
  if (plan_.every) return since_ + *plan_.every;
  return std::nullopt;
}

void UnplugSchedule::Changed(Clock::time_point now) {
  plugged_ = !plugged_;
  since_ = now;
}

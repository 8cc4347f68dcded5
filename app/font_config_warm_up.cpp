#include "app/font_config_warm_up.h"

#if SERVO_PANEL_HAS_FONTCONFIG
#include <fontconfig/fontconfig.h>
#include <sched.h>

#include <cstddef>
#include <system_error>

namespace {

// Keeps the calling thread off the core that `busy` runs on, where the process may use others:
// the scheduler leaves a new thread on its parent's core for milliseconds, and the two take
// turns there instead of running side by side.
void AvoidCore(int busy) {
  cpu_set_t allowed;
  if (busy < 0 || ::sched_getaffinity(0, sizeof allowed, &allowed) != 0) return;
  const auto core = static_cast<std::size_t>(busy);
  if (CPU_COUNT(&allowed) < 2 || !CPU_ISSET(core, &allowed)) return;
  CPU_CLR(core, &allowed);
  ::sched_setaffinity(0, sizeof allowed, &allowed);
}

}  // namespace
#endif

FontConfigWarmUp::FontConfigWarmUp() {
#if SERVO_PANEL_HAS_FONTCONFIG
  // FcInit may run on any thread; the configuration it loads becomes the process's current one,
  // which Qt's font database then finds loaded. Without a thread, Qt loads it as before.
  try {
    thread_ = std::thread([main_core = ::sched_getcpu()] {
      AvoidCore(main_core);
      FcInit();
    });
  } catch (const std::system_error&) {
  }
#endif
}

FontConfigWarmUp::~FontConfigWarmUp() {
  Await();
}

void FontConfigWarmUp::Await() {
  if (thread_.joinable()) thread_.join();
}

#include "app/release_at_exit.h"

#include <cstdlib>
#include <utility>

namespace {

// exit() calls its handlers with nothing, so the release to run has to be found here.
std::function<void()>* armed_release = nullptr;

void ReleaseOnExit() {
  if (armed_release == nullptr) return;
  std::function<void()> release = std::move(*armed_release);
  armed_release = nullptr;
  release();
}

}  // namespace

ReleaseAtExit::ReleaseAtExit(std::function<void()> release) : release_(std::move(release)) {
  [[maybe_unused]] static const bool registered = std::atexit(ReleaseOnExit) == 0;
  armed_release = &release_;
}

ReleaseAtExit::~ReleaseAtExit() {
  if (armed_release == &release_) armed_release = nullptr;
}

#pragma once

#include <functional>

// Runs `release` should the process exit while this lives. Qt calls exit() at once when it loses
// its display connection (xkill, the X server gone), so main never returns and none of its
// destructors run; this is how the port still gets closed and its lock file removed then. Only
// one may exist at a time.
class ReleaseAtExit {
 public:
  explicit ReleaseAtExit(std::function<void()> release);
  ~ReleaseAtExit();
  ReleaseAtExit(const ReleaseAtExit&) = delete;
  ReleaseAtExit& operator=(const ReleaseAtExit&) = delete;

 private:
  std::function<void()> release_;
};

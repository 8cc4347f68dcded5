#pragma once

#include <sys/types.h>

#include <string>

// An X server of the harness's own for the programs it measures, so that they draw as on a
// desktop (xcb, a real X connection and its event thread) rather than offscreen. While it
// runs, children get DISPLAY and QT_QPA_PLATFORM=xcb. Where Xvfb is missing, or the harness
// is asked to stay offscreen (SERVO_BENCH_OFFSCREEN=1), nothing is started.
class XvfbDisplay {
 public:
  XvfbDisplay();
  ~XvfbDisplay();
  XvfbDisplay(const XvfbDisplay&) = delete;
  XvfbDisplay& operator=(const XvfbDisplay&) = delete;

  // "Xvfb :N", or "offscreen".
  const std::string& Describe() const { return description_; }

 private:
  pid_t pid_ = -1;
  std::string description_ = "offscreen";
};

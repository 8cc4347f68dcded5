#include "platform/qt_window/refresh_throttle.h"

#include <utility>

RefreshThrottle::RefreshThrottle(std::function<void()> refresh) : refresh_(std::move(refresh)) {
  timer_.setSingleShot(true);
  timer_.setTimerType(Qt::PreciseTimer);
  QObject::connect(&timer_, &QTimer::timeout, [this] { Run(); });
}

void RefreshThrottle::Stop() {
  timer_.stop();
  pending_ = false;
}

// Counted in nanoseconds and rounded down to the timer's whole milliseconds, since the event
// loop's wait rounds up to them: counting whole milliseconds since the last refresh made the
// next one up to two milliseconds late, and a frame that waits for a refresh then waited
// longer than one screen refresh to be painted.
void RefreshThrottle::Schedule() {
  pending_ = true;
  constexpr qint64 kIntervalNs = qint64{kIntervalMs} * 1'000'000;
  const qint64 since = since_refresh_.isValid() ? since_refresh_.nsecsElapsed() : kIntervalNs;
  const qint64 wait = kIntervalNs - since;
  timer_.start(wait <= 0 ? 0 : static_cast<int>(wait / 1'000'000));
}

void RefreshThrottle::Run() {
  pending_ = false;
  since_refresh_.start();
  refresh_();
}

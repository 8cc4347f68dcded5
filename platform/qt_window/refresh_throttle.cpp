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

void RefreshThrottle::Schedule() {
  pending_ = true;
  const qint64 since = since_refresh_.isValid() ? since_refresh_.elapsed() : kIntervalMs;
  timer_.start(since >= kIntervalMs ? 0 : static_cast<int>(kIntervalMs - since));
}

void RefreshThrottle::Run() {
  pending_ = false;
  since_refresh_.start();
  refresh_();
}

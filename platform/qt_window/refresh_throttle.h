#pragma once

#include <QElapsedTimer>
#include <QTimer>
#include <functional>

// Runs a refresh at most once per screen refresh (16 ms), however often one is asked for. The
// first request after a quiet spell is served at the next turn of the event loop; later ones
// wait until a refresh interval has passed since the last refresh. No timer runs while nothing
// is asked for.
class RefreshThrottle {
 public:
  static constexpr int kIntervalMs = 16;  // one screen refresh at 60 Hz, whole milliseconds

  explicit RefreshThrottle(std::function<void()> refresh);

  // Here, to be inlined: every property write asks, mostly while a refresh is due already.
  void Request() {
    if (!pending_) Schedule();
  }
  bool Pending() const { return pending_; }
  // Drops a pending refresh.
  void Stop();

 private:
  void Schedule();
  void Run();

  std::function<void()> refresh_;
  QTimer timer_;
  // Kept beside the timer: asking the timer whether it runs costs more than a shape write.
  bool pending_ = false;
  QElapsedTimer since_refresh_;
};

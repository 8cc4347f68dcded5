#include "platform/qt_window/qt_panel_view.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QWindow>
#include <vector>

namespace {

// Runs the event loop until `done` holds, at most a few seconds.
template <typename Done>
bool RunUntil(Done done) {
  QElapsedTimer waited;
  waited.start();
  while (!done() && waited.elapsed() < 5000)
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
  return done();
}

struct ThrottleFixture : ::testing::Test {
  std::vector<qint64> refreshed_at;  // ms since the fixture began
  QElapsedTimer clock;
  RefreshThrottle throttle{[this] { refreshed_at.push_back(clock.elapsed()); }};

  ThrottleFixture() { clock.start(); }
};

// A window that counts the update requests that reach it: each would repaint all of a widget
// window.
class CountingWindow : public QWindow {
 public:
  int update_requests = 0;

 protected:
  bool event(QEvent* event) override {
    if (event->type() == QEvent::UpdateRequest) ++update_requests;
    return QWindow::event(event);
  }
};

// Counts the frames a window is told of, ahead of every other filter on it.
class FrameSpy : public QObject {
 public:
  FrameSpy(QWindow& window, int& frames) : frames_(frames) { window.installEventFilter(this); }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::UpdateRequest) ++frames_;
    return false;
  }

 private:
  int& frames_;
};

}  // namespace

TEST_F(ThrottleFixture, ABurstOfRequestsIsServedByOneRefreshAndNothingRunsAfterIt) {
  for (int i = 0; i < 1000; ++i) throttle.Request();
  EXPECT_TRUE(throttle.Pending());
  ASSERT_TRUE(RunUntil([&] { return !refreshed_at.empty(); }));
  EXPECT_FALSE(throttle.Pending());
  // Nothing asked for since: no refresh, however long the loop runs.
  QEventLoop loop;
  QTimer::singleShot(3 * RefreshThrottle::kIntervalMs, &loop, &QEventLoop::quit);
  loop.exec();
  EXPECT_EQ(refreshed_at.size(), 1u);
}

TEST_F(ThrottleFixture, TheFirstRequestAfterAQuietSpellIsServedBeforeARefreshIntervalHasPassed) {
  // A marker due one interval from now: the refresh must come first, however loaded the machine,
  // because its own timer is due at once.
  bool marker_fired = false;
  bool refreshed_before_marker = false;
  QTimer::singleShot(RefreshThrottle::kIntervalMs, Qt::PreciseTimer, [&] {
    marker_fired = true;
    refreshed_before_marker = !refreshed_at.empty();
  });
  throttle.Request();
  ASSERT_TRUE(RunUntil([&] { return marker_fired; }));
  EXPECT_TRUE(refreshed_before_marker);
}

TEST_F(ThrottleFixture, RequestsRightAfterARefreshWaitARefreshIntervalSinceIt) {
  for (int round = 0; round < 5; ++round) {
    throttle.Request();
    ASSERT_TRUE(
        RunUntil([&] { return refreshed_at.size() == static_cast<std::size_t>(round + 1); }));
  }
  for (std::size_t i = 1; i < refreshed_at.size(); ++i)
    // A millisecond off for the two clocks read a moment apart.
    EXPECT_GE(refreshed_at[i] - refreshed_at[i - 1], RefreshThrottle::kIntervalMs - 1) << i;
}

TEST_F(ThrottleFixture, AStoppedRefreshDoesNotRunAndTheNextRequestIsServed) {
  throttle.Request();
  throttle.Stop();
  EXPECT_FALSE(throttle.Pending());
  QEventLoop loop;
  QTimer::singleShot(3 * RefreshThrottle::kIntervalMs, &loop, &QEventLoop::quit);
  loop.exec();
  EXPECT_TRUE(refreshed_at.empty());
  throttle.Request();
  EXPECT_TRUE(RunUntil([&] { return refreshed_at.size() == 1; }));
}

TEST_F(ThrottleFixture, PacedByAWindowRefreshesRunAtItsFramesWhichTheWindowItselfNeverSees) {
  CountingWindow window;
  window.show();
  throttle.PaceBy(window);
  std::vector<int> frames_at_refresh;
  int frames = 0;
  RefreshThrottle paced{[&] { frames_at_refresh.push_back(frames); }};
  paced.PaceBy(window);
  const FrameSpy spy(window, frames);  // installed last, so it hears of a frame first
  for (int round = 1; round <= 3; ++round) {
    for (int i = 0; i < 100; ++i) paced.Request();
    ASSERT_TRUE(
        RunUntil([&] { return frames_at_refresh.size() == static_cast<std::size_t>(round); }));
    EXPECT_EQ(frames_at_refresh.back(), round) << "a refresh that came before its frame";
  }
  // A refresh stopped while it waits for its frame does not run when the frame comes.
  paced.Request();
  paced.Stop();
  ASSERT_TRUE(RunUntil([&] { return frames == 4; }));
  QCoreApplication::processEvents();
  EXPECT_EQ(frames_at_refresh.size(), 3u);
  EXPECT_EQ(window.update_requests, 0) << "the window was asked to repaint all of itself";
  EXPECT_TRUE(refreshed_at.empty()) << "a frame asked for by one throttle ran another's refresh";
}

TEST_F(ThrottleFixture, PacedByAWindowThatShowsNoFrameTheRefreshStillRuns) {
  QWindow never_shown;  // without a platform window it is told of no frame
  throttle.PaceBy(never_shown);
  throttle.Request();
  EXPECT_TRUE(RunUntil([&] { return refreshed_at.size() == 1; }));
  throttle.Request();
  EXPECT_TRUE(RunUntil([&] { return refreshed_at.size() == 2; }));
}

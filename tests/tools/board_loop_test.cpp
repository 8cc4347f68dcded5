/*
 * Runs a BoardLoop on its own thread over a pseudo-terminal master, first with no slave open and
 * then with one. In the first phase the loop may use little processor time; in the second it must
 * deliver whole telemetry frames. A byte written to the wake pipe then makes Run return, which the
 * join depends on.
 */
#include "tools/board_sim/board_loop.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "tests/tools/slave_line.h"
#include "tools/pseudo_terminal/pseudo_terminal.h"
#include "tools/pseudo_terminal/unique_fd.h"

using namespace std::chrono_literals;

namespace {

// Counts the time of every thread in the process, so the loop's work shows while the test's own
// thread sleeps.
std::chrono::nanoseconds ProcessCpuTime() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec);
}

// A pseudo-terminal master whose slave has been opened and closed again: it reports a hang-up
// on every poll and fails reads with EIO, which SimulatedBoard's own slave descriptor prevents.
PseudoTerminal HungUpMaster() {
  PseudoTerminal pty;
  pty.CloseOwnSlave();
  return pty;
}

}  // namespace

TEST(BoardLoop, RestsWhileTheLineIsHungUpAndStreamsOnceItIsHeld) {
  const PseudoTerminal master = HungUpMaster();
  int wake[2];
  ASSERT_EQ(pipe(wake), 0);
  const UniqueFd wake_read(wake[0]);
  const UniqueFd wake_write(wake[1]);

  BoardModel model(1);
  std::atomic<std::uint64_t> bytes_sent = 0;
  BoardLoop loop({master.Master(), wake_read.Get(), model, std::chrono::steady_clock::now(),
                  [](std::span<const std::uint8_t>) {}, bytes_sent},
                 960, 50);
  std::thread thread([&] { loop.Run(); });

  const auto cpu_before = ProcessCpuTime();
  const auto wall_before = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(300ms);
  const auto cpu = ProcessCpuTime() - cpu_before;
  // A spinning loop would use about 300 ms of processor time in the 300 ms of sleep, twice what is
  // allowed here.
  EXPECT_LT(cpu, (std::chrono::steady_clock::now() - wall_before) / 2)
      << "the loop spins on the hang-up";

  char path[128];
  ASSERT_EQ(ptsname_r(master.Master(), path, sizeof path), 0);
  SlaveLine line(path);
  ASSERT_TRUE(line.IsOpen());
  const auto bytes = line.ReadFor(300ms);
  EXPECT_GT(bytes.size(), 100u);
  // A remainder would mean that the reader got part of a frame.
  EXPECT_EQ(bytes.size() % TelemetryFrame::kSize, 0u);

  ASSERT_EQ(write(wake_write.Get(), "x", 1), 1);
  thread.join();
}

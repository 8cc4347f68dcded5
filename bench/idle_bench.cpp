// Idle: the panel (a child process) with COM 2 open and no traffic; its CPU time and its
// voluntary context switches (wake-ups) over the period.

#include <cstdio>
#include <stdexcept>

#include "bench/bench_clock.h"
#include "bench/bench_pty.h"
#include "bench/child_process.h"
#include "bench/figures.h"
#include "bench/probe_client.h"

int main(int argc, char** argv) try {
  const int seconds = HasFlag(argc, argv, "--quick") ? 1 : 10;

  BenchPty line;
  ChildProcess panel(kPanelProbe, {line.SlavePath()});
  AwaitFirstPaint(panel);
  OpenPanelLine(panel, line);
  SleepUntilNs(MonotonicNs() + 1'000'000'000);  // whatever the opening set going has ended

  const ProbeUsage before = AskUsage(panel);
  SleepUntilNs(MonotonicNs() + seconds * 1'000'000'000LL);
  const ProbeUsage after = AskUsage(panel);

  PrintFigure("idle.seconds", seconds, "s");
  PrintFigure("idle.cpu", Milliseconds(after.cpu_ns - before.cpu_ns), "ms", "< 10 in 10 s");
  PrintFigure("idle.wakeups",
              static_cast<double>(after.voluntary_switches - before.voluntary_switches) / seconds,
              "/s", "< 1");
  return 0;
} catch (const std::exception& failure) {
  std::fprintf(stderr, "idle_bench: %s\n", failure.what());
  return 1;
}

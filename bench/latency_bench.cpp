// Latency at the line rate: numbered frames paced at 960 bytes a second to the panel (a child
// process); from the write of each frame's fourth byte to the view holding it, and to the
// end of the sonar box's next paint that shows it (or a newer frame). Also the panel's CPU
// time over the traffic.

#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/bench_clock.h"
#include "bench/bench_pty.h"
#include "bench/child_process.h"
#include "bench/figures.h"
#include "bench/line_rate.h"
#include "bench/probe_client.h"

int main(int argc, char** argv) try {
  const std::uint32_t frames = HasFlag(argc, argv, "--quick") ? 240 : 2400;  // 1 s or 10 s

  BenchPty line;
  ChildProcess panel(kPanelProbe, {line.SlavePath()});
  AwaitFirstPaint(panel);
  OpenPanelLine(panel, line);
  panel.Send("watch");
  panel.Expect("watching");

  const ProbeUsage before = AskUsage(panel);
  const std::vector<std::int64_t> written = SendNumberedFramesAtLineRate(line, frames);
  const ProbeUsage after = AskUsage(panel);
  SleepUntilNs(MonotonicNs() + 200'000'000);
  const FrameLatencies latencies = ReadFrameLatencies(panel, written);
  const std::vector<double>& held_ms = latencies.held_ms;
  const std::vector<double>& painted_ms = latencies.painted_ms;
  const int paints = latencies.paints;
  const double seconds = frames * 4 / kLineBytesPerSecond;

  PrintFigure("latency.frames_held", static_cast<double>(held_ms.size()), "frames",
              "all " + std::to_string(frames));
  PrintFigure("latency.held_p50", Percentile(held_ms, 50), "ms");
  PrintFigure("latency.held_p99", Percentile(held_ms, 99), "ms", "< 2");
  PrintFigure("latency.painted_p50", Percentile(painted_ms, 50), "ms");
  PrintFigure("latency.painted_p99", Percentile(painted_ms, 99), "ms", "< 16.7");
  PrintFigure("latency.paints", paints / seconds, "/s", "<= 60");
  PrintFigure("latency.cpu", Milliseconds(after.cpu_ns - before.cpu_ns) / seconds, "ms/s",
              "CPU per second of traffic");
  if (held_ms.size() != frames || painted_ms.size() != frames) {
    std::fprintf(stderr, "latency_bench: %zu of %u frames held, %zu painted\n", held_ms.size(),
                 frames, painted_ms.size());
    return 1;
  }
  return 0;
} catch (const std::exception& failure) {
  std::fprintf(stderr, "latency_bench: %s\n", failure.what());
  return 1;
}

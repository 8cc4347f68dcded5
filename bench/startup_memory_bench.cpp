// Start-up and memory against a bare Qt Widgets window of the same size, all as child
// processes. Start-up: from just before a process starts to the end of its first paint; the
// two programs are started in turn several times and each one's median is taken, since one
// start on a shared machine varies by half. Memory: each one's resident memory after 10 s
// of telemetry at the line rate to the panel.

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
#include "bench/xvfb_display.h"

namespace {

std::vector<std::string> SizeArguments(const FirstPaint& paint) {
  return {std::to_string(paint.width), std::to_string(paint.height)};
}

}  // namespace

int main(int argc, char** argv) try {
  const bool quick = HasFlag(argc, argv, "--quick");
  const int starts = quick ? 2 : 15;
  const std::uint32_t frames = quick ? 240 : 2400;  // 1 s or 10 s at the line rate

  // Under an X server where there is one: the expose and the first map are part of a start.
  const XvfbDisplay display;
  std::fprintf(stderr, "startup_memory_bench: %s\n", display.Describe().c_str());
  BenchPty line;
  std::vector<double> panel_ms;
  std::vector<double> bare_ms;
  FirstPaint size;
  for (int i = 0; i < starts; ++i) {
    {
      ChildProcess panel(kPanelProbe, {line.SlavePath()});
      size = AwaitFirstPaint(panel);
      panel_ms.push_back(Milliseconds(size.after_start_ns));
    }
    ChildProcess bare(kBareWindow, SizeArguments(size));
    bare_ms.push_back(Milliseconds(AwaitFirstPaint(bare).after_start_ns));
  }

  ChildProcess panel(kPanelProbe, {line.SlavePath()});
  ChildProcess bare(kBareWindow, SizeArguments(AwaitFirstPaint(panel)));
  AwaitFirstPaint(bare);
  OpenPanelLine(panel, line);
  SendNumberedFramesAtLineRate(line, frames);
  const ProbeUsage panel_usage = AskUsage(panel);
  const ProbeUsage bare_usage = AskUsage(bare);

  const double panel_start = Percentile(panel_ms, 50);
  const double bare_start = Percentile(bare_ms, 50);
  PrintFigure("startup.panel", panel_start, "ms", "median of " + std::to_string(starts));
  PrintFigure("startup.bare", bare_start, "ms", "median of " + std::to_string(starts));
  PrintFigure("startup.ratio", panel_start / bare_start, "x", "<= 1.25 (panel over bare)");
  PrintFigure("memory.panel", Mebibytes(panel_usage.resident_bytes), "MiB");
  PrintFigure("memory.bare", Mebibytes(bare_usage.resident_bytes), "MiB");
  PrintFigure("memory.ratio",
              Mebibytes(panel_usage.resident_bytes) / Mebibytes(bare_usage.resident_bytes), "x",
              "< 1.3 (panel over bare)");
  return 0;
} catch (const std::exception& failure) {
  std::fprintf(stderr, "startup_memory_bench: %s\n", failure.what());
  return 1;
}

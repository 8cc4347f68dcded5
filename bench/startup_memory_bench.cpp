// Start-up and memory against a bare Qt Widgets window of the same size, both as child
// processes: from just before each process starts to the end of its first paint, and each
// one's resident memory after 10 s of telemetry at the line rate to the panel.

#include <cstdio>
#include <stdexcept>
#include <string>

#include "bench/bench_pty.h"
#include "bench/child_process.h"
#include "bench/figures.h"
#include "bench/line_rate.h"
#include "bench/probe_client.h"

int main(int argc, char** argv) try {
  const std::uint32_t frames = HasFlag(argc, argv, "--quick") ? 240 : 2400;  // 1 s or 10 s
  constexpr double kMiB = 1024.0 * 1024.0;

  BenchPty line;
  ChildProcess panel(kPanelProbe, {line.SlavePath()});
  const FirstPaint panel_paint = AwaitFirstPaint(panel);
  ChildProcess bare(kBareWindow,
                    {std::to_string(panel_paint.width), std::to_string(panel_paint.height)});
  const FirstPaint bare_paint = AwaitFirstPaint(bare);

  OpenPanelLine(panel, line);
  SendNumberedFramesAtLineRate(line, frames);
  const ProbeUsage panel_usage = AskUsage(panel);
  const ProbeUsage bare_usage = AskUsage(bare);

  PrintFigure("startup.panel", panel_paint.after_start_ns / 1e6, "ms");
  PrintFigure("startup.bare", bare_paint.after_start_ns / 1e6, "ms");
  PrintFigure("startup.ratio",
              static_cast<double>(panel_paint.after_start_ns) / bare_paint.after_start_ns, "x",
              "< 1.5 (panel over bare)");
  PrintFigure("memory.panel", panel_usage.resident_bytes / kMiB, "MiB");
  PrintFigure("memory.bare", bare_usage.resident_bytes / kMiB, "MiB");
  PrintFigure("memory.ratio",
              static_cast<double>(panel_usage.resident_bytes) / bare_usage.resident_bytes, "x",
              "< 1.3 (panel over bare)");
  return 0;
} catch (const std::exception& failure) {
  std::fprintf(stderr, "startup_memory_bench: %s\n", failure.what());
  return 1;
}

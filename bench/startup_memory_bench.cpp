// Start-up and memory against a bare Qt Widgets window of the same size, all as child
// processes. Start-up: from just before a process starts to the end of its first paint. One
// start on a shared machine varies by half, and the machine's pace drifts within a run, so the
// two programs are started in pairs, one right after the other, the first of each pair in
// turn; the ratio is the median of the pairs' ratios, each taken at one pace. A first pair
// that fills the caches is not counted. Memory: each one's resident memory after 10 s of
// telemetry at the line rate to the panel.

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

// Milliseconds from the start of `program` to the end of its first paint.
double StartUpMs(const std::string& program, const std::vector<std::string>& arguments,
                 FirstPaint* paint = nullptr) {
  ChildProcess child(program, arguments);
  const FirstPaint first = AwaitFirstPaint(child);
  if (paint != nullptr) *paint = first;
  return Milliseconds(first.after_start_ns);
}

std::string Spread(const std::vector<double>& samples) {
  char text[64];
  std::snprintf(text, sizeof text, "p25 %.3f, p75 %.3f", Percentile(samples, 25),
                Percentile(samples, 75));
  return text;
}

}  // namespace

int main(int argc, char** argv) try {
  const bool quick = HasFlag(argc, argv, "--quick");
  const int starts = quick ? 2 : 31;
  const std::uint32_t frames = quick ? 240 : 2400;  // 1 s or 10 s at the line rate

  // Under an X server where there is one: the expose and the first map are part of a start.
  const XvfbDisplay display;
  std::fprintf(stderr, "startup_memory_bench: %s\n", display.Describe().c_str());
  BenchPty line;
  const std::vector<std::string> panel_arguments{line.SlavePath()};
  FirstPaint size;
  StartUpMs(kPanelProbe, panel_arguments, &size);
  StartUpMs(kBareWindow, SizeArguments(size));
  std::vector<double> panel_ms;
  std::vector<double> bare_ms;
  std::vector<double> ratios;
  for (int i = 0; i < starts; ++i) {
    if (i % 2 == 0) {
      panel_ms.push_back(StartUpMs(kPanelProbe, panel_arguments));
      bare_ms.push_back(StartUpMs(kBareWindow, SizeArguments(size)));
    } else {
      bare_ms.push_back(StartUpMs(kBareWindow, SizeArguments(size)));
      panel_ms.push_back(StartUpMs(kPanelProbe, panel_arguments));
    }
    ratios.push_back(panel_ms.back() / bare_ms.back());
  }

  ChildProcess panel(kPanelProbe, {line.SlavePath()});
  ChildProcess bare(kBareWindow, SizeArguments(AwaitFirstPaint(panel)));
  AwaitFirstPaint(bare);
  OpenPanelLine(panel, line);
  SendNumberedFramesAtLineRate(line, frames);
  const ProbeUsage panel_usage = AskUsage(panel);
  const ProbeUsage bare_usage = AskUsage(bare);

  PrintFigure("startup.panel", Percentile(panel_ms, 50), "ms",
              "median of " + std::to_string(starts) + "; " + Spread(panel_ms));
  PrintFigure("startup.bare", Percentile(bare_ms, 50), "ms",
              "median of " + std::to_string(starts) + "; " + Spread(bare_ms));
  PrintFigure("startup.ratio", Percentile(ratios, 50), "x",
              "<= 1.25 (panel over bare, median of paired starts; " + Spread(ratios) + ")");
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

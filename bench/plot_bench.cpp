// What the readings over time cost. First at the line rate, under Xvfb (bench/xvfb_display.h)
// and then on headless weston (bench/weston_display.h) where it runs: numbered frames written
// whole, one every 4.17 ms, to one panel whose "Readings over time" window is closed and open in
// turn, in alternating order from round to round; the panel's CPU time over each phase, and
// every frame must reach the history. Then the history on its own: an
// hour of frames at the line rate appended as fast as it takes them, the time per frame and the
// memory it holds.

#include <algorithm>
#include <chrono>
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
#include "bench/thread_usage.h"
#include "bench/weston_display.h"
#include "bench/xvfb_display.h"
#include "plot/history/frame_history.h"

namespace {

constexpr double kMiB = 1024.0 * 1024.0;

double Median(std::vector<double> values) {
  return Percentile(std::move(values), 50);
}

// The panel's CPU time, in ms per 10 s, over `frames` numbered frames at the line rate.
double PhaseCpu(ChildProcess& panel, BenchPty& line, std::uint32_t frames) {
  SleepUntilNs(MonotonicNs() + 300'000'000);  // whatever opening or closing set going has ended
  const auto before = ThreadsOf(panel.Pid());
  SendNumberedFramesWholeAtLineRate(line, frames);
  const auto after = ThreadsOf(panel.Pid());
  const double seconds = frames * 4 / kLineBytesPerSecond;
  return Milliseconds(Total(UsedBetween(before, after)).cpu_ns) * 10 / seconds;
}

void SetWindow(ChildProcess& panel, bool open) {
  const char* command = open ? "plot" : "unplot";
  panel.Send(command);
  if (panel.Expect(command) != command) throw std::runtime_error("the probe did not answer");
}

// The figures are named `who`.closed_cpu and so on.
void MeasureAtLineRate(bool quick, const std::string& who) {
  const std::uint32_t frames = quick ? 240 : 2400;  // 1 s or 10 s a phase
  const int rounds = quick ? 1 : 4;
  BenchPty line;
  ChildProcess panel(kPanelProbe, {line.SlavePath()});
  AwaitFirstPaint(panel);
  OpenPanelLine(panel, line);
  // Made once before the rounds, so that its making is in no phase.
  SetWindow(panel, true);
  SetWindow(panel, false);

  std::vector<double> closed;
  std::vector<double> open;
  std::vector<double> extra;
  for (int round = 0; round < rounds; ++round) {
    double closed_ms = 0;
    double open_ms = 0;
    for (const bool open_now : {round % 2 == 1, round % 2 == 0}) {
      SetWindow(panel, open_now);
      (open_now ? open_ms : closed_ms) = PhaseCpu(panel, line, frames);
    }
    closed.push_back(closed_ms);
    open.push_back(open_ms);
    extra.push_back(open_ms - closed_ms);
  }
  SleepUntilNs(MonotonicNs() + 200'000'000);
  panel.Send("history");
  const std::string held = panel.Expect("history");
  const std::uint64_t expected = std::uint64_t{frames} * 2 * static_cast<std::uint64_t>(rounds);
  if (held != "history " + std::to_string(expected))
    throw std::runtime_error("the history holds \"" + held + "\", not " + std::to_string(expected));

  PrintFigure(who + ".closed_cpu", Median(closed), "ms/10s", "the window closed");
  PrintFigure(who + ".open_cpu", Median(open), "ms/10s", "the window open, same run");
  PrintFigure(who + ".open_extra", Median(extra), "ms/10s",
              "<= 100 (1 % of a core), median of paired rounds");
  PrintFigure(who + ".open_against_closed", Median(open) / Median(closed), "ratio", "same run");
  PrintFigure(who + ".history_frames", static_cast<double>(expected), "frames", "every one kept");
}

// An hour at 240 frames a second, appended as fast as the history takes them.
void MeasureHistory() {
  using namespace std::chrono;
  constexpr std::size_t kHour = 240 * 3600;
  const std::int64_t resident_before = SelfUsage().resident_bytes;
  FrameHistory history;
  const auto start = system_clock::now();
  const std::int64_t begun = MonotonicNs();
  for (std::size_t k = 0; k < kHour; ++k) {
    const auto at = start + duration_cast<system_clock::duration>(
                                nanoseconds(static_cast<std::int64_t>(k) * 1'000'000'000 / 240));
    history.Append({at,
                    {static_cast<std::uint16_t>(k), static_cast<std::uint8_t>(k),
                     static_cast<std::uint8_t>(k >> 8), static_cast<std::int16_t>(k % 101)}});
  }
  const std::int64_t took = MonotonicNs() - begun;
  const std::int64_t resident_after = SelfUsage().resident_bytes;
  if (history.Size() != kHour) throw std::runtime_error("the history lost frames of the hour");
  PrintFigure("plot.append", static_cast<double>(took) / kHour, "ns/frame", "fed fast");
  PrintFigure("plot.hour_bytes_per_frame", static_cast<double>(history.BytesHeld()) / kHour,
              "bytes");
  PrintFigure("plot.hour_held", static_cast<double>(history.BytesHeld()) / kMiB, "MiB",
              "<= 9 (an hour at 240 frames/s)");
  PrintFigure("plot.hour_resident_growth",
              static_cast<double>(resident_after - resident_before) / kMiB, "MiB");
  PrintFigure("plot.history_limit", static_cast<double>(FrameHistory::kFrameLimit), "frames",
              ">= 864000 (an hour at 240 frames/s)");
}

}  // namespace

int main(int argc, char** argv) try {
  const bool quick = HasFlag(argc, argv, "--quick");
  {
    const XvfbDisplay display;
    std::fprintf(stderr, "plot_bench: %s\n", display.Describe().c_str());
    MeasureAtLineRate(quick, "plot");
  }
  if (const WestonDisplay weston; weston.Running()) {
    const WestonDisplay::Session session(weston);
    MeasureAtLineRate(quick, "plot_wayland");
  } else {
    std::fprintf(stderr, "plot_bench: no Wayland figures: %s\n", weston.Describe().c_str());
  }
  MeasureHistory();
  return 0;
} catch (const std::exception& failure) {
  std::fprintf(stderr, "plot_bench: %s\n", failure.what());
  return 1;
}

// The line rate as a board sends it: numbered frames written whole, one every 4.17 ms, for
// 10 s, under Xvfb (bench/xvfb_display.h), each program pinned to a core of its own. First two
// references on the same pseudo-terminal: a bare QSerialPort reader, and the floor, a bare
// window that reads as the panel does and repaints only the four areas a frame must change
// (bench/bare_refresh_window.cpp); then the panel. For each:
// CPU time and voluntary and involuntary context switches per thread over the traffic; for the
// panel also paints a second, and the latency of each frame from its write until the view holds
// it and until the sonar box has finished a paint that shows it. Numbered frames change every
// reading at every frame, the most a refresh can have to show; last, the panel's CPU and
// switches against servo-board-sim, whose readings move as a board's do.

#include <sched.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <optional>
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

namespace {

struct Cores {
  int harness = -1;
  int program = -1;
};

// The program under measurement gets the last core this process may use, the harness (which
// plays the board) the one before; on one core they share it.
Cores ChooseCores() {
  cpu_set_t allowed;
  if (::sched_getaffinity(0, sizeof allowed, &allowed) != 0) return {};
  std::vector<int> cores;
  for (int core = 0; core < CPU_SETSIZE; ++core)
    if (CPU_ISSET(static_cast<std::size_t>(core), &allowed)) cores.push_back(core);
  if (cores.empty()) return {};
  const int program = cores.back();
  const int harness = cores.size() > 1 ? cores[cores.size() - 2] : program;
  cpu_set_t mine;
  CPU_ZERO(&mine);
  CPU_SET(static_cast<std::size_t>(harness), &mine);
  ::sched_setaffinity(0, sizeof mine, &mine);
  return {harness, program};
}

// Per thread, by kind: the GUI thread (the process's own name), the X event thread, the rest.
void PrintThreads(const std::string& who, const std::vector<ThreadUsage>& threads,
                  const std::string& main_name, double seconds) {
  ThreadUsage gui;
  ThreadUsage x_events;
  ThreadUsage others;
  for (const ThreadUsage& thread : threads) {
    ThreadUsage& into = thread.name == main_name          ? gui
                        : thread.name == "QXcbEventQueue" ? x_events
                                                          : others;
    into.cpu_ns += thread.cpu_ns;
    into.voluntary_switches += thread.voluntary_switches;
    into.involuntary_switches += thread.involuntary_switches;
  }
  const ThreadUsage all = Total(threads);
  const double per10s = 10 / seconds;
  PrintFigure(who + ".cpu", Milliseconds(all.cpu_ns) * per10s, "ms/10s",
              who == "line" ? "<= 100 (1 % of a core)" : "");
  PrintFigure(who + ".cpu_share", Milliseconds(all.cpu_ns) / seconds / 10, "%");
  PrintFigure(who + ".switches",
              static_cast<double>(all.voluntary_switches + all.involuntary_switches) * per10s,
              "/10s", who == "line" ? "<= 1000" : "");
  const auto print = [&](const std::string& kind, const ThreadUsage& usage) {
    PrintFigure(who + "." + kind + "_voluntary",
                static_cast<double>(usage.voluntary_switches) * per10s, "/10s");
    PrintFigure(who + "." + kind + "_involuntary",
                static_cast<double>(usage.involuntary_switches) * per10s, "/10s");
  };
  print("gui", gui);
  const bool windowed = std::any_of(threads.begin(), threads.end(), [](const ThreadUsage& thread) {
    return thread.name == "QXcbEventQueue";
  });
  if (windowed) print("x_thread", x_events);
  print("other_threads", others);
}

// A reference program on the line for the numbered frames, which it must all read. Returns its
// CPU time per 10 s in milliseconds.
double MeasureReference(const std::string& who, const char* program, BenchPty& line,
                        const Cores& cores, std::uint32_t frames, double seconds) {
  ChildProcess reference(program, {line.SlavePath()}, cores.program);
  if (reference.Expect("") != "ready") throw std::runtime_error(who + " could not open the line");
  const auto before = ThreadsOf(reference.Pid());
  SendNumberedFramesWholeAtLineRate(line, frames);
  const auto after = ThreadsOf(reference.Pid());
  SleepUntilNs(MonotonicNs() + 100'000'000);
  reference.Send("count");
  const auto count = std::stoll(Fields(reference.Expect("count")).at(1));
  if (count != frames * 4) throw std::runtime_error(who + " lost bytes");
  const auto used = UsedBetween(before, after);
  // The kernel keeps the first 15 characters of a program's name for its GUI thread.
  PrintThreads(who, used, std::string(program).substr(std::string(program).rfind('/') + 1, 15),
               seconds);
  return Milliseconds(Total(used).cpu_ns) * 10 / seconds;
}

// The panel on servo-board-sim's line (the board on the harness's core) for the same time.
void PrintSimulatedBoard(const Cores& cores, double seconds) {
  ChildProcess board(kServoBoardSim, {"--quiet"}, cores.harness);
  const std::string device = board.Expect("");
  ChildProcess panel(kPanelProbe, {device}, cores.program);
  AwaitFirstPaint(panel);
  panel.Send("open");
  if (panel.Expect("open") != "open") throw std::runtime_error("the panel did not open the board");
  SleepUntilNs(MonotonicNs() + 200'000'000);
  const auto before = ThreadsOf(panel.Pid());
  SleepUntilNs(MonotonicNs() + static_cast<std::int64_t>(seconds * 1e9));
  const auto after = ThreadsOf(panel.Pid());
  const ThreadUsage used = Total(UsedBetween(before, after));
  const double per10s = 10 / seconds;
  PrintFigure("line.simulated_board_cpu", Milliseconds(used.cpu_ns) * per10s, "ms/10s",
              "servo-board-sim's readings");
  PrintFigure("line.simulated_board_switches",
              static_cast<double>(used.voluntary_switches + used.involuntary_switches) * per10s,
              "/10s");
}

// The panel on the numbered frames on Wayland (weston headless), as on X before it: CPU time per
// 10 s of its threads; 0 where weston cannot run.
double MeasurePanelOnWayland(const WestonDisplay& weston, BenchPty& line, const Cores& cores,
                             std::uint32_t frames, double seconds) {
  if (!weston.Running()) return 0;
  const WestonDisplay::Session session(weston);
  ChildProcess panel(kPanelProbe, {line.SlavePath()}, cores.program);
  AwaitFirstPaint(panel);
  OpenPanelLine(panel, line);
  panel.Send("watch");
  panel.Expect("watching");
  SleepUntilNs(MonotonicNs() + 200'000'000);
  const auto before = ThreadsOf(panel.Pid());
  const std::vector<std::int64_t> written = SendNumberedFramesWholeAtLineRate(line, frames);
  const auto after = ThreadsOf(panel.Pid());
  SleepUntilNs(MonotonicNs() + 200'000'000);
  const FrameLatencies latencies = ReadFrameLatencies(panel, written);
  const auto used = UsedBetween(before, after);
  PrintThreads("line_wayland", used, "panel_probe", seconds);
  PrintFigure("line_wayland.paints", latencies.paints / seconds, "/s",
              "one a frame of the compositor's at most");
  PrintFigure("line_wayland.painted_p99", Percentile(latencies.painted_ms, 99), "ms");
  if (latencies.held_ms.size() != frames)
    throw std::runtime_error("the panel on Wayland held " +
                             std::to_string(latencies.held_ms.size()) + " frames");
  return Milliseconds(Total(used).cpu_ns) * 10 / seconds;
}

}  // namespace

int main(int argc, char** argv) try {
  const std::uint32_t frames = HasFlag(argc, argv, "--quick") ? 240 : 2400;  // 1 s or 10 s
  const double seconds = frames * 4 / kLineBytesPerSecond;
  const Cores cores = ChooseCores();
  const XvfbDisplay display;
  std::fprintf(stderr, "line_rate_bench: %s, board on core %d, program on core %d\n",
               display.Describe().c_str(), cores.harness, cores.program);
  BenchPty line;

  // --against-floor: the floor and the panel alone, for alternating runs of two builds.
  const bool floor_only = HasFlag(argc, argv, "--against-floor");
  const double reader_ms = floor_only ? 0
                                      : MeasureReference("line_reference", kBareSerialReader, line,
                                                         cores, frames, seconds);
  const double floor_ms =
      MeasureReference("line_floor", kBareRefreshWindow, line, cores, frames, seconds);

  // Ended before the panel on Wayland takes the line.
  std::optional<ChildProcess> x_panel(std::in_place, kPanelProbe,
                                      std::vector<std::string>{line.SlavePath()}, cores.program);
  ChildProcess& panel = *x_panel;
  AwaitFirstPaint(panel);
  OpenPanelLine(panel, line);
  panel.Send("watch");
  panel.Expect("watching");
  SleepUntilNs(MonotonicNs() + 200'000'000);  // whatever the opening set going has ended

  const auto before = ThreadsOf(panel.Pid());
  const std::vector<std::int64_t> written = SendNumberedFramesWholeAtLineRate(line, frames);
  const auto after = ThreadsOf(panel.Pid());
  SleepUntilNs(MonotonicNs() + 200'000'000);
  const FrameLatencies latencies = ReadFrameLatencies(panel, written);
  const std::vector<double>& held_ms = latencies.held_ms;
  const std::vector<double>& painted_ms = latencies.painted_ms;
  const int paints = latencies.paints;

  const auto used = UsedBetween(before, after);
  PrintThreads("line", used, "panel_probe", seconds);
  const double panel_ms = Milliseconds(Total(used).cpu_ns) * 10 / seconds;
  if (!floor_only) PrintFigure("line.against_reader", panel_ms / reader_ms, "ratio", "same run");
  PrintFigure("line.against_floor", panel_ms / floor_ms, "ratio", "same run");
  if (!floor_only) PrintSimulatedBoard(cores, seconds);
  // The same panel on Wayland in the same run, against itself on X.
  if (const WestonDisplay weston; weston.Running()) {
    x_panel.reset();
    const double wayland_ms = MeasurePanelOnWayland(weston, line, cores, frames, seconds);
    PrintFigure("line_wayland.against_x", wayland_ms / panel_ms, "ratio", "same run, <= 1.2");
  } else {
    std::fprintf(stderr, "line_rate_bench: no Wayland figures: %s\n", weston.Describe().c_str());
  }
  PrintFigure("line.paints", paints / seconds, "/s", "one a refresh (16 ms) at most");
  PrintFigure("line.held_p99", Percentile(held_ms, 99), "ms", "one refresh at most");
  PrintFigure("line.painted_p50", Percentile(painted_ms, 50), "ms");
  PrintFigure("line.painted_p99", Percentile(painted_ms, 99), "ms", "<= 16.7");
  if (held_ms.size() != frames || painted_ms.size() != frames) {
    std::fprintf(stderr, "line_rate_bench: %zu of %u frames held, %zu painted\n", held_ms.size(),
                 frames, painted_ms.size());
    return 1;
  }
  return 0;
} catch (const std::exception& failure) {
  std::fprintf(stderr, "line_rate_bench: %s\n", failure.what());
  return 1;
}

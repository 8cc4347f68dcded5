#pragma once

#include <cstdint>
#include <vector>

class BenchPty;
class ChildProcess;

// The harness's side of the probes' commands (see panel_probe.cpp).

struct FirstPaint {
  std::int64_t after_start_ns = 0;  // from just before the process started
  int width = 0;
  int height = 0;
};
FirstPaint AwaitFirstPaint(ChildProcess& probe);

// Moves SERVO once, which opens COM 2, and throws away the servo byte it sends.
void OpenPanelLine(ChildProcess& panel, BenchPty& line);

// Each watched frame's times from its write (`written`, numbered from 1) until the view held it
// and until it was painted, and how many paints there were, from a probe told "report".
struct FrameLatencies {
  std::vector<double> held_ms;
  std::vector<double> painted_ms;
  int paints = 0;
};
FrameLatencies ReadFrameLatencies(ChildProcess& probe, const std::vector<std::int64_t>& written);

struct ProbeUsage {
  std::int64_t cpu_ns = 0;
  long voluntary_switches = 0;
  long involuntary_switches = 0;
  std::int64_t resident_bytes = 0;
};
ProbeUsage AskUsage(ChildProcess& probe);

// Paths of the probe programs, built beside the harnesses.
extern const char* const kPanelProbe;
extern const char* const kBareWindow;
extern const char* const kBareSerialReader;
extern const char* const kBareRefreshWindow;
extern const char* const kServoBoardSim;

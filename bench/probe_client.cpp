/*
 * Turns the text replies of a probe process into numbers for the harnesses. A reply is split into
 * fields, the first being its own name, so the values start at index 1. The harness takes the
 * first-paint line, has COM 2 opened, sends its frames, and then asks for timings or usage.
 */
#include "bench/probe_client.h"

#include <cstdlib>
#include <stdexcept>
#include <string>

#include "bench/bench_clock.h"
#include "bench/bench_pty.h"
#include "bench/child_process.h"

namespace {

// Another build's probe in its place, to set an older panel beside this one in one session.
const char* PanelProbePath() {
  const char* other = std::getenv("SERVO_BENCH_PANEL_PROBE");
  // A variable that is set but empty counts as unset.
  return other && *other ? other : PANEL_PROBE_PATH;
}

}  // namespace

const char* const kPanelProbe = PanelProbePath();
const char* const kBareWindow = BARE_WINDOW_PATH;
const char* const kBareSerialReader = BARE_SERIAL_READER_PATH;
const char* const kBareRefreshWindow = BARE_REFRESH_WINDOW_PATH;
const char* const kServoBoardSim = SERVO_BOARD_SIM_PATH;

FirstPaint AwaitFirstPaint(ChildProcess& probe) {
  const auto fields = Fields(probe.Expect("first-paint"));
  // The probe replies with a reading of its monotonic clock, so the start time is taken off here
  // to leave a duration.
  return {std::stoll(fields.at(1)) - probe.StartedNs(), std::stoi(fields.at(2)),
          std::stoi(fields.at(3))};
}

void OpenPanelLine(ChildProcess& panel, BenchPty& line) {
  panel.Send("open");
  if (panel.Expect("open") != "open") throw std::runtime_error("the panel did not open COM 2");
  // The servo byte of that move may still be on its way.
  SleepUntilNs(MonotonicNs() + 50'000'000);
  line.DiscardIncoming();
}

FrameLatencies ReadFrameLatencies(ChildProcess& probe, const std::vector<std::int64_t>& written) {
  probe.Send("report");
  FrameLatencies latencies;
  // Held, painted and paints lines come in one report, so each is sorted by its first field until
  // "end".
  for (std::string reply; (reply = probe.Expect("")) != "end";) {
    const auto fields = Fields(reply);
    if (fields.at(0) == "paints") {
      latencies.paints = std::stoi(fields.at(1));
      continue;
    }
    const auto k = std::stoul(fields.at(1));
    // Frame 1 pairs with written[0]; a k of 0 would wrap the index below.
    if (k < 1 || k > written.size())
      throw std::runtime_error("a frame that was never sent: " + reply);
    const double ms = Milliseconds(std::stoll(fields.at(2)) - written[k - 1]);
    (fields.at(0) == "held" ? latencies.held_ms : latencies.painted_ms).push_back(ms);
  }
  return latencies;
}

ProbeUsage AskUsage(ChildProcess& probe) {
  probe.Send("usage");
  const auto fields = Fields(probe.Expect("usage"));
  return {std::stoll(fields.at(1)), std::stol(fields.at(2)), std::stol(fields.at(3)),
          std::stoll(fields.at(4))};
}

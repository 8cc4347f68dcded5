// Idle: the panel (a child process) with COM 2 bound, as a user binds a USB adapter, through a
// link to a device link to the line. First with the port open and no traffic; then, once the
// line has hung up and the device has gone, while the panel waits for it: its CPU time and its
// voluntary context switches (wake-ups) over each period. Then the adapter is plugged back in
// again and again, streaming as a board does: the time from the device's return to the first
// reading painted, against the time from a frame's write to its paint on an open line, measured
// in the same streams.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_clock.h"
#include "bench/bench_pty.h"
#include "bench/child_process.h"
#include "bench/figures.h"
#include "bench/line_rate.h"
#include "bench/probe_client.h"
#include "bench/telemetry_frames.h"

namespace {

namespace fs = std::filesystem;

// A second of frames: the panel has opened and painted long before the stream ends.
constexpr std::uint32_t kStreamFrames = 240;

class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "servo-panel-idle-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~TempFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const fs::path& Path() const { return path_; }

 private:
  fs::path path_;
};

// In one step, as udev does.
void PointAt(const fs::path& link, const fs::path& target) {
  fs::create_directories(link.parent_path());
  const fs::path fresh = link.string() + ".new";
  fs::create_symlink(target, fresh);
  fs::rename(fresh, link);
}

// Numbered frames at the line rate, each written whole as the simulated board does, so that
// a port opened meanwhile starts at a frame boundary once the panel has flushed what waited.
// Gives the time each frame was written, frame `first` first.
std::vector<std::int64_t> StreamWholeFrames(BenchPty& line, std::uint32_t first) {
  const std::int64_t frame_ns = static_cast<std::int64_t>(4e9 / kLineBytesPerSecond);
  const std::int64_t start_ns = MonotonicNs();
  std::vector<std::int64_t> written;
  written.reserve(kStreamFrames);
  for (std::uint32_t i = 0; i < kStreamFrames; ++i) {
    SleepUntilNs(start_ns + i * frame_ns);
    line.WriteAll(NumberedFrame(first + i));
    written.push_back(MonotonicNs());
  }
  return written;
}

struct Usage {
  double cpu_ms;
  double wakeups_per_second;
};

Usage UsageOver(ChildProcess& panel, int seconds) {
  const ProbeUsage before = AskUsage(panel);
  SleepUntilNs(MonotonicNs() + seconds * 1'000'000'000LL);
  const ProbeUsage after = AskUsage(panel);
  return {Milliseconds(after.cpu_ns - before.cpu_ns),
          static_cast<double>(after.voluntary_switches - before.voluntary_switches) / seconds};
}

struct Shown {
  double first_ms;   // from the start of `start` to the end of the first paint of a frame
  double steady_ms;  // the median, from a frame's write to the end of its paint, once flowing
};

// The board streams frames numbered from `first` on `line` while `start` runs. Each stream's
// numbers are new, so that what the window showed before is not taken for them.
Shown ShownAfter(ChildProcess& panel, BenchPty& line, std::uint32_t first,
                 const std::function<void()>& start) {
  panel.Send("watch");
  panel.Expect("watching");
  std::vector<std::int64_t> written;
  std::thread board([&line, &written, first] { written = StreamWholeFrames(line, first); });
  const std::int64_t from_ns = MonotonicNs();
  start();
  board.join();
  SleepUntilNs(MonotonicNs() + 100'000'000);
  panel.Send("report");
  double first_ms = -1;
  std::vector<double> steady_ms;
  for (std::string reply; (reply = panel.Expect("")) != "end";) {
    const auto fields = Fields(reply);
    if (fields.at(0) != "painted") continue;
    const auto k = static_cast<std::uint32_t>(std::stoul(fields.at(1)));
    if (k < first || k >= first + kStreamFrames) continue;
    const std::int64_t painted_ns = std::stoll(fields.at(2));
    if (first_ms < 0) first_ms = Milliseconds(painted_ns - from_ns);
    // Half a second in, well after the opening.
    if (k >= first + kStreamFrames / 2)
      steady_ms.push_back(Milliseconds(painted_ns - written[k - first]));
  }
  if (first_ms < 0) throw std::runtime_error("no reading was shown");
  return {first_ms, Percentile(steady_ms, 50)};
}

}  // namespace

int main(int argc, char** argv) try {
  const bool quick = HasFlag(argc, argv, "--quick");
  const int seconds = quick ? 1 : 10;
  const std::uint32_t replugs = quick ? 2 : 7;

  TempFolder root;
  const fs::path usb0 = root.Path() / "dev" / "ttyUSB0";
  PointAt(root.Path() / "config" / "servo-panel" / "com2", usb0);
  ::setenv("XDG_CONFIG_HOME", (root.Path() / "config").c_str(), 1);

  auto line = std::make_unique<BenchPty>();
  PointAt(usb0, line->SlavePath());
  ChildProcess panel(kPanelProbe, {"--bound"});
  AwaitFirstPaint(panel);
  const Shown opened = ShownAfter(panel, *line, 1, [&] {
    panel.Send("open");
    panel.Expect("open");
  });
  SleepUntilNs(MonotonicNs() + 1'000'000'000);  // whatever the opening set going has ended
  const Usage connected = UsageOver(panel, seconds);

  // Unplugged: the line hangs up and the device goes.
  line.reset();
  fs::remove(usb0);
  SleepUntilNs(MonotonicNs() + 1'000'000'000);
  const Usage waiting = UsageOver(panel, seconds);

  std::vector<double> replug_ms;
  std::vector<double> steady_ms;
  for (std::uint32_t i = 0; i < replugs; ++i) {
    line = std::make_unique<BenchPty>();
    const Shown replugged =
        ShownAfter(panel, *line, (i + 1) * 1000, [&] { PointAt(usb0, line->SlavePath()); });
    replug_ms.push_back(replugged.first_ms);
    steady_ms.push_back(replugged.steady_ms);
    line.reset();
    fs::remove(usb0);
    SleepUntilNs(MonotonicNs() + 300'000'000);
  }
  const double replug_median = Percentile(replug_ms, 50);
  steady_ms.push_back(opened.steady_ms);
  const double steady_median = Percentile(steady_ms, 50);

  PrintFigure("idle.seconds", seconds, "s");
  PrintFigure("idle.cpu", connected.cpu_ms, "ms", "< 10 in 10 s");
  PrintFigure("idle.wakeups", connected.wakeups_per_second, "/s", "< 1");
  PrintFigure("idle.waiting_cpu", waiting.cpu_ms, "ms", "< 10 in 10 s, device unplugged");
  PrintFigure("idle.waiting_wakeups", waiting.wakeups_per_second, "/s", "<= 2");
  PrintFigure("reconnect.replug_to_shown", replug_median, "ms", "< 1000, median of replugs");
  PrintFigure("reconnect.replug_worst", Percentile(replug_ms, 100), "ms");
  PrintFigure("reconnect.open_to_shown", opened.first_ms, "ms", "opened by a servo move");
  PrintFigure("reconnect.frame_to_shown", steady_median, "ms",
              "reference: a frame's write to its paint, line open");
  PrintFigure("reconnect.ratio", replug_median / steady_median, "x",
              "replug to shown / a frame's write to its paint");
  return 0;
} catch (const std::exception& failure) {
  std::fprintf(stderr, "idle_bench: %s\n", failure.what());
  return 1;
}

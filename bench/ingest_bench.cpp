// Ingest: the whole panel (QtSerialPort, Form1, the Qt window offscreen) fed through a
// pseudo-terminal as fast as it takes bytes, against a bare QSerialPort that only drains the
// same line. CPU time is the GUI thread's, so the writer thread's share is left out. While the
// panel takes the flood, a thread of its own pings the GUI thread, and resident memory is read
// before and after: a flood must neither make the window slow to answer nor grow the program.
// Then the panel again with its "Readings over time" window open.

#include <QApplication>
#include <QEventLoop>
#include <QLineEdit>
#include <QSerialPort>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "app/panel_app.h"
#include "app/start_toolkit.h"
#include "bench/bench_clock.h"
#include "bench/bench_panel.h"
#include "bench/bench_pty.h"
#include "bench/figures.h"
#include "bench/paint_counter.h"
#include "bench/telemetry_frames.h"

namespace {

constexpr double kMiB = 1024.0 * 1024.0;
constexpr std::size_t kChunkFrames = std::size_t{16} * 1024;  // 64 KiB written per call
constexpr int kGiveUpMs = 120'000;

struct IngestRun {
  std::int64_t bytes = 0;
  std::int64_t wall_ns = 0;
  std::int64_t cpu_ns = 0;

  double MegabytesPerSecond() const { return static_cast<double>(bytes) / 1e6 / Seconds(wall_ns); }
  double CpuMsPerMiB() const { return Milliseconds(cpu_ns) / Mebibytes(bytes); }
};

// Sends `chunk` `repeats` times from a thread of its own, as fast as the line takes it.
class LineWriter {
 public:
  LineWriter(BenchPty& line, const std::string& chunk, std::size_t repeats)
      : thread_([&line, &chunk, repeats] {
          for (std::size_t i = 0; i < repeats; ++i) line.WriteAll(chunk);
        }) {}
  ~LineWriter() { thread_.join(); }

 private:
  std::thread thread_;
};

// Every 5 ms, from a thread of its own, queues a call on the GUI thread and notes how long the
// call waited: what a click or a key waits for while the panel is busy.
class GuiPinger {
 public:
  GuiPinger()
      : thread_([this] {
          while (!stop_.load()) {
            const std::int64_t sent = MonotonicNs();
            QMetaObject::invokeMethod(
                &receiver_,
                [this, sent] { waits_ms_.push_back(Milliseconds(MonotonicNs() - sent)); },
                Qt::QueuedConnection);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
          }
        }) {}
  ~GuiPinger() { Stop(); }

  void Stop() {
    stop_.store(true);
    if (thread_.joinable()) thread_.join();
  }
  // Read on the GUI thread, where the calls run, after Stop.
  const std::vector<double>& WaitsMs() const { return waits_ms_; }

 private:
  QObject receiver_;  // lives on the GUI thread; calls still queued go with it
  std::vector<double> waits_ms_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// Runs `loop` until it quits, failing if that takes more than kGiveUpMs.
void RunUntilQuit(QEventLoop& loop, const char* what) {
  bool gave_up = false;
  QTimer::singleShot(kGiveUpMs, &loop, [&] {
    gave_up = true;
    loop.quit();
  });
  loop.exec();
  if (gave_up) throw std::runtime_error(std::string(what) + ": gave up waiting");
}

IngestRun DrainBare(BenchPty& line, const std::string& chunk, std::size_t repeats) {
  QSerialPort port;
  port.setPortName(QString::fromStdString(line.SlavePath()));
  port.setBaudRate(QSerialPort::Baud9600);
  if (!port.open(QIODevice::ReadWrite)) throw std::runtime_error("bare: cannot open the line");
  port.clear();

  IngestRun run;
  const auto total = static_cast<std::int64_t>(chunk.size() * repeats);
  QEventLoop loop;
  static char sink[64 * 1024];
  std::int64_t start_ns = 0;
  std::int64_t start_cpu = 0;
  QObject::connect(&port, &QSerialPort::readyRead, &loop, [&] {
    for (qint64 got; (got = port.read(sink, sizeof sink)) > 0;) run.bytes += got;
    if (run.bytes < total) return;
    run.wall_ns = MonotonicNs() - start_ns;
    run.cpu_ns = ThreadCpuNs() - start_cpu;
    loop.quit();
  });
  start_ns = MonotonicNs();
  start_cpu = ThreadCpuNs();
  {
    LineWriter writer(line, chunk, repeats);
    RunUntilQuit(loop, "bare");
  }
  if (run.bytes != total) throw std::runtime_error("bare: bytes lost or added");
  return run;
}

struct PanelRun {
  IngestRun ingest;
  double paints_per_second = 0;
  double last_frame_shown_ms = 0;
  double ping_p95_ms = 0;
  double ping_worst_ms = 0;
  std::int64_t resident_before = 0;
  std::int64_t resident_after = 0;
  std::uint64_t frames_shown = 0;
  std::uint64_t history_appended = 0;
  std::size_t history_bytes = 0;
};

bool ShowsFrame(PanelApp& panel, const ShownTexts& frame) {
  return ShownText(panel, "Text3").toStdString() == frame.sonar &&
         ShownText(panel, "Text4").toStdString() == frame.infrared &&
         ShownText(panel, "Text1").toStdString() == frame.pulse;
}

PanelRun FeedPanel(BenchPty& line, const std::string& chunk, std::size_t repeats, bool plot) {
  PanelApp panel(ComTwoOn(line.SlavePath()));
  panel.Start();
  if (plot) panel.Readings().OpenWindow();
  std::uint64_t shown = 0;
  const auto counting =
      panel.Form().SubscribeToShownFrames([&shown](const ShownFrame&) { ++shown; });
  QCoreApplication::processEvents();
  if (!MoveServoOnce(panel)) throw std::runtime_error("panel: the port did not open");
  line.DiscardIncoming();
  // The sonar box paints its readings on a face over its inside while nobody works in it.
  PaintCounter box_paints(*panel.View().Window().findChild<QLineEdit*>("Text3"));
  auto* face = panel.View().Window().findChild<QWidget*>("Text3Face");
  if (face == nullptr) throw std::runtime_error("panel: the sonar box has no face");
  PaintCounter face_paints(*face);

  PanelRun run;
  const auto total = static_cast<std::int64_t>(chunk.size() * repeats);
  QEventLoop loop;
  std::int64_t start_ns = 0;
  std::int64_t start_cpu = 0;
  run.resident_before = SelfUsage().resident_bytes;
  GuiPinger pinger;
  panel.MSComm1().SetOnComm([&] {
    panel.Form().OnComm();
    if (++run.ingest.bytes != total) return;
    run.ingest.wall_ns = MonotonicNs() - start_ns;
    run.ingest.cpu_ns = ThreadCpuNs() - start_cpu;
    loop.quit();
  });
  start_ns = MonotonicNs();
  start_cpu = ThreadCpuNs();
  {
    LineWriter writer(line, chunk, repeats);
    RunUntilQuit(loop, "panel");
  }
  pinger.Stop();
  QCoreApplication::processEvents();
  run.ping_p95_ms = Percentile(pinger.WaitsMs(), 95);
  run.ping_worst_ms = Percentile(pinger.WaitsMs(), 100);
  run.paints_per_second = (box_paints.Count() + face_paints.Count()) / Seconds(run.ingest.wall_ns);

  const ShownTexts last = TextsOf(chunk.data() + chunk.size() - 4);
  const std::int64_t done_ns = start_ns + run.ingest.wall_ns;
  while (!ShowsFrame(panel, last) && MonotonicNs() - done_ns < 5'000'000'000) {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  // A frame count moved off by the flood shows neither the last frame nor all of them.
  const std::string frames_shown =
      std::to_string(shown) + " of " + std::to_string(total / 4) + " frames shown";
  if (!ShowsFrame(panel, last))
    throw std::runtime_error(std::string(plot ? "plot" : "panel") +
                             ": the last frame is not shown (" + frames_shown + ")");
  run.last_frame_shown_ms = Milliseconds(MonotonicNs() - done_ns);
  QCoreApplication::processEvents();
  if (run.ingest.bytes != total) throw std::runtime_error("panel: OnComm count differs");
  if (shown != static_cast<std::uint64_t>(total / 4))
    throw std::runtime_error(std::string(plot ? "plot" : "panel") + ": " + frames_shown);
  run.resident_after = SelfUsage().resident_bytes;
  run.frames_shown = shown;
  run.history_appended = panel.Readings().History().Appended();
  run.history_bytes = panel.Readings().History().BytesHeld();
  return run;
}

}  // namespace

int main(int argc, char** argv) try {
  const auto app = StartToolkit(argc, argv, {.display = ToolkitDisplay::kOffscreenUnlessChosen});
  // 32 MiB by default, 1 for --quick, or --mib N.
  std::size_t mib = HasFlag(argc, argv, "--quick") ? 1 : 32;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::string_view(argv[i]) == "--mib") mib = std::stoul(argv[i + 1]);
  const std::string chunk = RandomFrames(kChunkFrames);
  const std::size_t repeats = mib * static_cast<std::size_t>(kMiB) / chunk.size();

  BenchPty line;
  const IngestRun bare = DrainBare(line, chunk, repeats);
  const PanelRun panel = FeedPanel(line, chunk, repeats, false);
  // Again with the "Readings over time" window open: it must keep every frame and the window
  // must still answer at once.
  const PanelRun plotted = FeedPanel(line, chunk, repeats, true);
  const std::uint64_t frames = plotted.frames_shown;
  if (plotted.history_appended != frames)
    throw std::runtime_error("plot: the history took " + std::to_string(plotted.history_appended) +
                             " of " + std::to_string(frames) + " frames");

  PrintFigure("ingest.bytes", static_cast<double>(panel.ingest.bytes), "bytes",
              "every one raised OnComm");
  PrintFigure("ingest.bare_rate", bare.MegabytesPerSecond(), "MB/s");
  PrintFigure("ingest.panel_rate", panel.ingest.MegabytesPerSecond(), "MB/s", ">= 10");
  PrintFigure("ingest.bare_cpu", bare.CpuMsPerMiB(), "ms/MiB");
  PrintFigure("ingest.panel_cpu", panel.ingest.CpuMsPerMiB(), "ms/MiB");
  PrintFigure("ingest.cpu_ratio", panel.ingest.CpuMsPerMiB() / bare.CpuMsPerMiB(), "x",
              "<= 3 (panel over bare)");
  PrintFigure("ingest.paints", panel.paints_per_second, "/s", "<= 60");
  PrintFigure("ingest.last_frame_shown", panel.last_frame_shown_ms, "ms", "after the last OnComm");
  PrintFigure("ingest.gui_ping_p95", panel.ping_p95_ms, "ms", "<= 5 (a call queued every 5 ms)");
  PrintFigure("ingest.gui_ping_worst", panel.ping_worst_ms, "ms");
  PrintFigure("ingest.resident_before", Mebibytes(panel.resident_before), "MiB");
  PrintFigure("ingest.resident_after", Mebibytes(panel.resident_after), "MiB",
              "flat: about the same as before");
  PrintFigure("ingest.plot_panel_rate", plotted.ingest.MegabytesPerSecond(), "MB/s",
              "the window open");
  PrintFigure("ingest.plot_cpu_ratio", plotted.ingest.CpuMsPerMiB() / panel.ingest.CpuMsPerMiB(),
              "x", "open against closed, same run");
  PrintFigure("ingest.plot_gui_ping_p95", plotted.ping_p95_ms, "ms", "<= 5, the window open");
  PrintFigure("ingest.plot_history_frames", static_cast<double>(plotted.history_appended), "frames",
              "every one of " + std::to_string(frames));
  PrintFigure("ingest.plot_history_held",
              Mebibytes(static_cast<std::int64_t>(plotted.history_bytes)), "MiB",
              "<= 9: the ring's bound");
  PrintFigure("ingest.plot_resident_after", Mebibytes(plotted.resident_after), "MiB");
  return 0;
} catch (const std::exception& failure) {
  std::fprintf(stderr, "ingest_bench: %s\n", failure.what());
  return 1;
}

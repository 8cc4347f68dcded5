// The cost of --log: the whole panel (QtSerialPort, Form1, the Qt window offscreen) fed through a
// pseudo-terminal as fast as it takes bytes, in turns without a log and with one to a file,
// in one run. Prints the median of the turns for each: ingest rate, the GUI thread's CPU and
// the whole process's CPU per frame; the difference of the process's CPU is what the log costs
// in all, its own threads included; the thread that plays the board's side of the line is left
// out of it.

#include <stdlib.h>

#include <QApplication>
#include <QEventLoop>
#include <QLineEdit>
#include <QTimer>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "app/log_session.h"
#include "app/panel_app.h"
#include "app/start_toolkit.h"
#include "bench/bench_clock.h"
#include "bench/bench_panel.h"
#include "bench/bench_pty.h"
#include "bench/figures.h"
#include "bench/telemetry_frames.h"

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kChunkFrames = 16 * 1024;  // 64 KiB written per call
constexpr int kGiveUpMs = 120'000;

struct Turn {
  std::int64_t bytes = 0;
  std::int64_t wall_ns = 0;
  std::int64_t gui_cpu_ns = 0;
  std::int64_t process_cpu_ns = 0;  // without the line's writer thread
  std::int64_t line_writer_cpu_ns = 0;
  std::uint64_t rows = 0;

  double Frames() const { return static_cast<double>(bytes) / 4; }
  double MegabytesPerSecond() const { return static_cast<double>(bytes) / 1e6 / Seconds(wall_ns); }
  double GuiNsPerFrame() const { return static_cast<double>(gui_cpu_ns) / Frames(); }
  double ProcessNsPerFrame() const { return static_cast<double>(process_cpu_ns) / Frames(); }
  double RowsLeftOut() const { return Frames() - static_cast<double>(rows); }
};

// Sends `chunk` `repeats` times from a thread of its own, as fast as the line takes it, and
// adds the CPU time that took to `cpu_ns` once done.
class LineWriter {
 public:
  LineWriter(BenchPty& line, const std::string& chunk, std::size_t repeats, std::int64_t& cpu_ns)
      : thread_([&line, &chunk, repeats, &cpu_ns] {
          const std::int64_t start = ThreadCpuNs();
          for (std::size_t i = 0; i < repeats; ++i) line.WriteAll(chunk);
          cpu_ns += ThreadCpuNs() - start;
        }) {}
  ~LineWriter() { thread_.join(); }

 private:
  std::thread thread_;
};

std::uint64_t RowsOf(const fs::path& file) {
  std::FILE* in = std::fopen(file.c_str(), "rb");
  if (!in) return 0;
  std::uint64_t lines = 0;
  for (int c; (c = std::fgetc(in)) != EOF;) lines += c == '\n';
  std::fclose(in);
  return lines;
}

Turn FeedPanel(BenchPty& line, const std::string& chunk, std::size_t repeats,
               const std::optional<fs::path>& log_file) {
  PanelApp panel(ComTwoOn(line.SlavePath()));
  std::optional<LogSession> logging;
  if (log_file) {
    FrameLogFile::Opened opened = FrameLogFile::Open(log_file->string());
    if (!opened.log) throw std::runtime_error(opened.error);
    logging.emplace("log_bench", std::move(opened.log), panel.Form(), panel.View());
  }
  panel.Start();
  QCoreApplication::processEvents();
  if (!MoveServoOnce(panel)) throw std::runtime_error("panel: the port did not open");
  line.DiscardIncoming();

  Turn turn;
  const auto total = static_cast<std::int64_t>(chunk.size() * repeats);
  QEventLoop loop;
  bool gave_up = false;
  QTimer::singleShot(kGiveUpMs, &loop, [&] {
    gave_up = true;
    loop.quit();
  });
  panel.MSComm1().SetOnComm([&] {
    panel.Form().OnComm();
    if (++turn.bytes == total) loop.quit();
  });
  const std::int64_t start_ns = MonotonicNs();
  const std::int64_t start_gui = ThreadCpuNs();
  const std::int64_t start_process = SelfUsage().cpu_ns;
  {
    LineWriter writer(line, chunk, repeats, turn.line_writer_cpu_ns);
    loop.exec();
  }
  if (gave_up) throw std::runtime_error("panel: gave up waiting for the last frame");
  logging.reset();  // the log's last rows are written and the file closed: part of its cost
  turn.wall_ns = MonotonicNs() - start_ns;
  turn.gui_cpu_ns = ThreadCpuNs() - start_gui;
  turn.process_cpu_ns = SelfUsage().cpu_ns - start_process - turn.line_writer_cpu_ns;
  if (log_file) {
    turn.rows = RowsOf(*log_file) - 1;
    // Above the rate the log promises to keep whole, a disk that falls behind may cost rows:
    // that is a figure, not a failure. More rows than frames, or none, is.
    if (turn.rows == 0 || turn.rows > static_cast<std::uint64_t>(total / 4)) {
      throw std::runtime_error("log: " + std::to_string(turn.rows) + " rows for " +
                               std::to_string(total / 4) + " frames");
    }
  }
  return turn;
}

double Median(std::vector<double> values) {
  return Percentile(std::move(values), 50);
}

}  // namespace

int main(int argc, char** argv) try {
  const auto app = StartToolkit(argc, argv, {.display = ToolkitDisplay::kOffscreenUnlessChosen});
  const bool quick = HasFlag(argc, argv, "--quick");
  const std::size_t mib = quick ? 1 : 16;
  const int turns = quick ? 1 : 5;
  const std::string chunk = RandomFrames(kChunkFrames);
  const std::size_t repeats = mib * 1024 * 1024 / chunk.size();

  std::string pattern = (fs::temp_directory_path() / "log-bench-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a folder for the log");
  const fs::path dir = pattern;

  BenchPty line;
  std::vector<Turn> plain;
  std::vector<Turn> logged;
  // In turns, so that the machine's ups and downs fall on both alike.
  for (int i = 0; i < turns; ++i) {
    plain.push_back(FeedPanel(line, chunk, repeats, std::nullopt));
    const fs::path file = dir / ("turn" + std::to_string(i) + ".csv");
    logged.push_back(FeedPanel(line, chunk, repeats, file));
    fs::remove(file);
  }
  fs::remove_all(dir);

  auto median = [](const std::vector<Turn>& runs, double (Turn::*figure)() const) {
    std::vector<double> values;
    for (const Turn& t : runs) values.push_back((t.*figure)());
    return Median(values);
  };
  const double plain_rate = median(plain, &Turn::MegabytesPerSecond);
  const double logged_rate = median(logged, &Turn::MegabytesPerSecond);
  const double plain_gui = median(plain, &Turn::GuiNsPerFrame);
  const double logged_gui = median(logged, &Turn::GuiNsPerFrame);
  const double plain_process = median(plain, &Turn::ProcessNsPerFrame);
  const double logged_process = median(logged, &Turn::ProcessNsPerFrame);
  PrintFigure("log.frames", plain.front().Frames(), "frames", "a turn, each way");
  PrintFigure("log.rate_without", plain_rate, "MB/s", "no --log");
  PrintFigure("log.rate_with", logged_rate, "MB/s", "--log FILE");
  PrintFigure("log.rows_left_out", median(logged, &Turn::RowsLeftOut), "frames",
              "0 where the disk keeps up");
  PrintFigure("log.rate_ratio", logged_rate / plain_rate, "x", "with over without");
  PrintFigure("log.gui_cpu_without", plain_gui, "ns/frame", "GUI thread");
  PrintFigure("log.gui_cpu_with", logged_gui, "ns/frame", "GUI thread");
  PrintFigure("log.gui_cpu_added", logged_gui - plain_gui, "ns/frame", "the GUI thread's share");
  PrintFigure("log.process_cpu_without", plain_process, "ns/frame",
              "all threads but the line's writer");
  PrintFigure("log.process_cpu_with", logged_process, "ns/frame",
              "all threads but the line's writer");
  PrintFigure("log.cpu_added", logged_process - plain_process, "ns/frame",
              "what the log costs in all");
  return 0;
} catch (const std::exception& failure) {
  std::fprintf(stderr, "log_bench: %s\n", failure.what());
  return 1;
}

// The picture of the "Readings over time" window in the README: two minutes of the simulated
// board while SERVO sweeps, a minute shown, the crosshair on a frame and two points marked.
//   plot_window_screenshot <file.png>
#include <QApplication>
#include <QScreen>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "plot/window/readings_window.h"
#include "tools/board_sim/board_model.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FILE.png\n", argv[0]);
    return 2;
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("TZ", "UTC");
  QApplication app(argc, argv);

  using namespace std::chrono;
  constexpr int kFrames = 240 * 120;
  const auto start = sys_days(year(2026) / 12 / 24) + hours(9);
  FrameHistory history;
  BoardModel board(1);
  for (int k = 0; k < kFrames; ++k) {
    const double seconds = k / 240.0;
    // Slowly to and fro, then held in the middle.
    const int servo =
        seconds < 80 ? static_cast<int>(std::lround(50 + 50 * std::sin(seconds / 8))) : 50;
    const TelemetryFrame frame = board.Next(seconds, static_cast<std::uint8_t>(servo));
    history.Append({start + duration_cast<system_clock::duration>(duration<double>(seconds)),
                    {frame.Sonar(), frame.infrared_distance, frame.infrared_pulse,
                     static_cast<std::int16_t>(servo)}});
  }

  ReadingsWindow window(history);
  window.resize(900, 620);
  window.show();
  QApplication::processEvents();
  ReadingsChart& chart = window.Chart();
  const QRect strip = chart.StripPixels(Reading::kSonar, 1);
  chart.MarkAt(strip.left() + strip.width() / 5);
  chart.MarkAt(strip.left() + strip.width() * 3 / 5);
  chart.PointAt(strip.left() + strip.width() * 4 / 5);
  window.SetPaused(true);
  QApplication::processEvents();
  if (!window.grab().save(argv[1], "PNG")) {
    std::fprintf(stderr, "cannot save %s\n", argv[1]);
    return 1;
  }
  return 0;
}

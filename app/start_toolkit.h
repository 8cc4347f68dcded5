#pragma once

#include <QApplication>
#include <memory>

// Where the toolkit draws.
enum class ToolkitDisplay {
  kAsTheEnvironmentSays,
  // Where the environment names no display at all (no DISPLAY, WAYLAND_DISPLAY or
  // QT_QPA_PLATFORM): offscreen, so that a program without a desktop still runs.
  kOffscreenWithoutDisplay,
  // Offscreen unless QT_QPA_PLATFORM names a platform: the benchmarks and probes.
  kOffscreenUnlessChosen,
};

struct ToolkitStart {
  ToolkitDisplay display = ToolkitDisplay::kAsTheEnvironmentSays;
  // Off only to measure what a start without it costs.
  bool warm_up_fonts = true;
};

// Starts Qt the one way the panel, the demo, the benchmarks and the probes share: the font
// configuration loads on a thread of its own while the QApplication connects to the display,
// with the display's own settings (app/x11_settings.h) applied around it. argc must outlive the
// QApplication, as Qt requires. Where there is no display to connect to, the program ends with
// exit code 1 and says so on stderr, instead of Qt's abort().
std::unique_ptr<QApplication> StartToolkit(int& argc, char** argv, ToolkitStart start = {});

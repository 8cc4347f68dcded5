#include <QApplication>
#include <QDir>
#include <QScrollBar>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

#include "app/panel_app.h"
#include "tools/board_sim/simulated_board.h"

namespace {

bool HasDisplay() {
  return !qEnvironmentVariableIsEmpty("DISPLAY") ||
         !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
         !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

// Without a display: sweep SERVO the way arrow clicks would, then save a picture of the window.
void SweepThenScreenshot(PanelApp& panel) {
  auto* servo = panel.View().Window().findChild<QScrollBar*>();
  auto* timer = new QTimer(&panel.View().Window());
  auto step = std::make_shared<int>(0);
  QObject::connect(timer, &QTimer::timeout, [&panel, servo, timer, step] {
    const int n = (*step)++;
    if (n < 50) {
      servo->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    } else if (n < 130) {
      servo->triggerAction(QAbstractSlider::SliderSingleStepSub);
    } else if (n < 180) {
      // Let the last frames arrive and show.
    } else {
      timer->stop();
      const QString path = QDir::temp().filePath("servo-panel-demo.png");
      panel.View().Window().grab().save(path);
      std::printf("screenshot: %s\n", qPrintable(path));
      QCoreApplication::exit(0);
    }
  });
  timer->start(20);
}

}  // namespace

// The panel with COM 2 wired to a simulated board on a pseudo-terminal.
int main(int argc, char** argv) {
  const bool headless = !HasDisplay();
  if (headless) qputenv("QT_QPA_PLATFORM", "offscreen");
  PrepareToolkit();
  QApplication app(argc, argv);

  SimulatedBoard board;
  board.SetOnServoByte([](std::uint8_t b) { std::fprintf(stderr, "board: servo %u\n", b); });
  board.Start();
  std::printf("COM 2 is the simulated board on %s; move SERVO to open it.\n",
              board.DevicePath().c_str());
  std::fflush(stdout);

  const ComPortMap system_ports = SystemComPortMap();
  PanelApp panel([&](std::int16_t port) {
    if (port == 2) return ComPortDevice{board.DevicePath(), "the simulated board"};
    return system_ports(port);
  });
  if (!panel.Start()) {
    std::fprintf(stderr, "servo-panel-demo: cannot start: %s\n",
                 panel.Form().LoadFailure().c_str());
    return EXIT_FAILURE;
  }
  if (headless) SweepThenScreenshot(panel);
  return app.exec();
}

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScrollBar>
#include <QTemporaryFile>
#include <QTimer>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

#include "app/run_panel.h"
#include "tools/board_sim/simulated_board.h"

namespace {

constexpr const char* kProgram = "servo-panel-demo";

// Where nobody shows the window, it is swept and photographed rather than left running unseen.
bool Unseen() {
  const QString platform = QGuiApplication::platformName();
  return platform == "offscreen" || platform == "minimal";
}

// A picture path of the user's own: in the private runtime folder, or a fresh temporary file.
std::optional<QString> OwnScreenshotPath() {
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  if (QDir::isAbsolutePath(runtime) && QFileInfo(runtime).isDir()) {
    return QDir(runtime).filePath("servo-panel-demo.png");
  }
  QTemporaryFile file(QDir::temp().filePath("servo-panel-demo-XXXXXX.png"));
  file.setAutoRemove(false);
  if (!file.open()) return std::nullopt;
  return file.fileName();
}

// Sweeps SERVO the way arrow clicks would, then saves a picture of the window and ends the
// program: with 0 when the picture was saved, 1 when not.
void SweepThenScreenshot(PanelApp& panel, QString path) {
  auto* servo = panel.View().Window().findChild<QScrollBar*>();
  auto* timer = new QTimer(&panel.View().Window());
  auto step = std::make_shared<int>(0);
  QObject::connect(timer, &QTimer::timeout, [&panel, servo, timer, step, path] {
    const int n = (*step)++;
    if (n < 50) {
      servo->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    } else if (n < 130) {
      servo->triggerAction(QAbstractSlider::SliderSingleStepSub);
    } else if (n < 180) {
      // Let the last frames arrive and show.
    } else {
      timer->stop();
      if (!panel.View().Window().grab().save(path, "PNG")) {
        std::fprintf(stderr, "%s: cannot save the screenshot to %s\n", kProgram, qPrintable(path));
        QCoreApplication::exit(EXIT_FAILURE);
        return;
      }
      std::fprintf(stderr, "screenshot: %s\n", qPrintable(path));
      QCoreApplication::exit(0);
    }
  });
  timer->start(20);
}

}  // namespace

// The panel with COM 2 wired to a simulated board on a pseudo-terminal, made once the command
// line has been read.
int main(int argc, char** argv) {
  std::optional<SimulatedBoard> board;
  PanelRun run;
  run.display = ToolkitDisplay::kOffscreenWithoutDisplay;
  run.ports = [&board] {
    board.emplace();
    board->SetOnServoByte([](std::uint8_t b) { std::fprintf(stderr, "board: servo %u\n", b); });
    board->Start();
    return ComPortMap([&board, system_ports = SystemComPortMap()](std::int16_t port) {
      if (port == 2) return ComPortDevice{board->DevicePath(), "the simulated board"};
      return system_ports(port);
    });
  };
  run.started = [&board](PanelApp& panel, const PanelOptions& options) {
    // What it says goes to stderr: with --log -, standard output holds the log's rows alone.
    const bool sweeping = options.screenshot || Unseen();
    std::fprintf(stderr, "COM 2 is the simulated board on %s; %s.\n", board->DevicePath().c_str(),
                 sweeping ? "SERVO is swept for a screenshot" : "move SERVO to open it");
    if (!sweeping) return 0;
    const std::optional<QString> path =
        options.screenshot ? QString::fromLocal8Bit(*options.screenshot) : OwnScreenshotPath();
    if (!path) {
      std::fprintf(stderr, "%s: cannot make a file for the screenshot in %s\n", kProgram,
                   qPrintable(QDir::tempPath()));
      return EXIT_FAILURE;
    }
    SweepThenScreenshot(panel, *path);
    return 0;
  };
  return RunPanel(PanelProgram::kDemo, kProgram, argc, argv, run);
}

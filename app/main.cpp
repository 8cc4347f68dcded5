#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

#include "app/end_signals.h"
#include "app/log_session.h"
#include "app/panel_app.h"
#include "app/panel_options.h"

namespace {

constexpr const char* kProgram = "servo-panel";
constexpr int kExitUsage = 2;

}  // namespace

// Without options the panel runs as designed; COM n maps to the system's serial devices.
int main(int argc, char** argv) {
  ParsedPanelOptions parsed = ParsePanelOptions(PanelProgram::kPanel, argc, argv);
  if (!parsed.error.empty()) {
    std::fprintf(stderr, "%s: %s\n%s", kProgram, parsed.error.c_str(),
                 PanelUsage(PanelProgram::kPanel, kProgram).c_str());
    return kExitUsage;
  }
  PanelOptions& options = parsed.options;
  if (options.help) {
    std::fputs(PanelUsage(PanelProgram::kPanel, kProgram).c_str(), stdout);
    return 0;
  }
  if (options.version) {
    std::printf("%s %s\n", kProgram, SERVO_PANEL_VERSION);
    return 0;
  }
  // The log is opened before anything else, so that a log that cannot be written starts nothing.
  std::unique_ptr<FrameLogFile> log;
  if (options.log) {
    FrameLogFile::Opened opened = FrameLogFile::Open(*options.log);
    if (!opened.log) {
      std::fprintf(stderr, "%s: %s\n", kProgram, opened.error.c_str());
      return kExitUsage;
    }
    log = std::move(opened.log);
  }

  int qt_argc = static_cast<int>(options.qt_arguments.size()) - 1;
  PrepareToolkit();
  QApplication app(qt_argc, options.qt_arguments.data());
  PanelApp panel(SystemComPortMap());
  std::optional<LogSession> logging;
  if (log) logging.emplace(kProgram, std::move(log), panel);
  if (!panel.Start()) {
    std::fprintf(stderr, "%s: cannot start: %s\n", kProgram, panel.Form().LoadFailure().c_str());
    return EXIT_FAILURE;
  }
  const EndSignals end_signals([&panel](int) { panel.Quit(); });
  return app.exec();
}

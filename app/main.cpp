#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

#include "app/command_line.h"
#include "app/end_signals.h"
#include "app/log_session.h"
#include "app/panel_app.h"
#include "app/panel_options.h"
#include "app/start_toolkit.h"

namespace {

constexpr const char* kProgram = "servo-panel";

}  // namespace

// Without options the panel runs as designed; COM n maps to the system's serial devices.
int main(int argc, char** argv) {
  CommandLine command_line = ReadCommandLine(PanelProgram::kPanel, kProgram, argc, argv);
  if (command_line.exit_code) return *command_line.exit_code;
  PanelOptions& options = command_line.options;
  std::unique_ptr<FrameLogFile>& log = command_line.log;

  int qt_argc = static_cast<int>(options.qt_arguments.size()) - 1;
  const auto app = StartToolkit(qt_argc, options.qt_arguments.data());
  PanelApp panel(SystemComPortMap());
  std::optional<LogSession> logging;
  if (log) logging.emplace(kProgram, std::move(log), panel);
  if (!panel.Start()) {
    std::fprintf(stderr, "%s: cannot start: %s\n", kProgram, panel.Form().LoadFailure().c_str());
    return EXIT_FAILURE;
  }
  const EndSignals end_signals([&panel](int) { panel.Quit(); });
  return app->exec();
}

#include "app/run_panel.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

#include "app/command_line.h"
#include "app/end_signals.h"
#include "app/log_session.h"

int RunPanel(PanelProgram program, const char* name, int argc, char** argv, const PanelRun& run) {
  // First, so that a signal during start-up ends the program as QUIT does once it can.
  const EndSignals end_signals;
  CommandLine command_line = ReadCommandLine(program, name, argc, argv);
  if (command_line.exit_code) return *command_line.exit_code;
  PanelOptions& options = command_line.options;

  int qt_argc = static_cast<int>(options.qt_arguments.size()) - 1;
  const auto app = StartToolkit(qt_argc, options.qt_arguments.data(), {.display = run.display});
  PanelApp panel(run.ports());
  std::optional<LogSession> logging;
  if (const std::optional<int> failed = OpenLog(command_line, name)) return *failed;
  if (command_line.log)
    logging.emplace(name, std::move(command_line.log), panel.Form(), panel.View());
  if (!panel.Start()) {
    std::fprintf(stderr, "%s: cannot start: %s\n", name, panel.Form().LoadFailure().c_str());
    return EXIT_FAILURE;
  }
  if (options.plot) panel.Readings().OpenWindow();
  if (run.started)
    if (const int failed = run.started(panel, options)) return failed;
  const auto ending = end_signals.Deliver([&panel](int) { panel.Quit(); });
  return app->exec();
}

#include "app/run_panel.h"

#include <QFont>
#include <QFontInfo>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

#include "app/command_line.h"
#include "app/end_signals.h"
#include "app/log_session.h"
#include "form/form1_design.h"

namespace {

// Courier New's measures are what the window's captions are laid out by; Liberation Mono shares
// them. Any other face cuts captions off ("ERVO CONTRO"), which is said rather than left to be
// seen. Asked of the window's own font once its boxes have laid text out in it, the answer is
// the font they found: a font match of its own, before the window, cost 0.6 ms of the start.
void WarnWithoutWindowFont(const char* name, const QFont& window_font) {
  const std::string_view design_face = Form1Design().window.font.face;
  const QString face =
      QString::fromUtf8(design_face.data(), static_cast<qsizetype>(design_face.size()));
  const QString found = QFontInfo(window_font).family();
  if (found == face || found == "Liberation Mono") return;
  std::fprintf(stderr,
               "%s: neither %s nor Liberation Mono is installed, so the captions are drawn in %s "
               "and may be cut off; install Liberation Mono (Debian: fonts-liberation)\n",
               name, qPrintable(face), qPrintable(found));
}

}  // namespace

int RunPanel(PanelProgram program, const char* name, int argc, char** argv, const PanelRun& run) {
  // First, so that a signal during start-up ends the program as QUIT does once it can.
  const EndSignals end_signals;
  CommandLine command_line = ReadCommandLine(program, name, argc, argv);
  if (command_line.exit_code) return *command_line.exit_code;
  PanelOptions& options = command_line.options;

  int qt_argc = static_cast<int>(options.qt_arguments.size()) - 1;
  const auto app = StartToolkit(qt_argc, options.qt_arguments.data(), {.display = run.display});
  PanelApp panel(run.ports());
  WarnWithoutWindowFont(name, panel.View().Window().font());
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

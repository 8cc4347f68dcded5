#include "app/start_toolkit.h"

#include <QtGlobal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "app/font_config_warm_up.h"
#include "app/x11_settings.h"

namespace {

bool EnvironmentNamesDisplay() {
  return !qEnvironmentVariableIsEmpty("DISPLAY") ||
         !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
         !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

void ChooseDisplay(ToolkitDisplay display) {
  const bool offscreen =
      (display == ToolkitDisplay::kOffscreenWithoutDisplay && !EnvironmentNamesDisplay()) ||
      (display == ToolkitDisplay::kOffscreenUnlessChosen &&
       qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"));
  if (offscreen) qputenv("QT_QPA_PLATFORM", "offscreen");
}

// The program's name for a start-up that fails, and what told messages before; both set only while
// the QApplication connects to its display.
const char* starting_program = "";
QtMessageHandler before_start = nullptr;

// Qt ends a program with abort() when it finds no display to connect to; that is a start-up
// that failed, told as such, with nothing behind it to clean up yet.
void OnStartMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type != QtFatalMsg) {
    if (before_start != nullptr) before_start(type, context, message);
    return;
  }
  if (!EnvironmentNamesDisplay()) {
    std::fprintf(stderr,
                 "%s: cannot start: there is no display to show the window on (neither DISPLAY "
                 "nor WAYLAND_DISPLAY is set; QT_QPA_PLATFORM=offscreen runs without one)\n",
                 starting_program);
  } else {
    std::fprintf(
        stderr,
        "%s: cannot start: cannot connect to the display (DISPLAY=%s, WAYLAND_DISPLAY=%s)\n",
        starting_program, qgetenv("DISPLAY").constData(), qgetenv("WAYLAND_DISPLAY").constData());
  }
  std::_Exit(EXIT_FAILURE);
}

// Restores the message handler once the QApplication stands, or the start failed with a throw.
struct StartMessages {
  explicit StartMessages(const char* program) {
    const char* slash = program != nullptr ? std::strrchr(program, '/') : nullptr;
    starting_program = slash != nullptr ? slash + 1 : (program != nullptr ? program : "");
    before_start = qInstallMessageHandler(OnStartMessage);
  }
  ~StartMessages() {
    qInstallMessageHandler(before_start);
    before_start = nullptr;
  }
  StartMessages(const StartMessages&) = delete;
  StartMessages& operator=(const StartMessages&) = delete;
};

}  // namespace

std::unique_ptr<QApplication> StartToolkit(int& argc, char** argv, ToolkitStart start) {
  ChooseDisplay(start.display);
  std::optional<FontConfigWarmUp> fonts;
  if (start.warm_up_fonts) fonts.emplace();
  ApplyX11EnvironmentSettings();
  std::optional<StartMessages> messages(std::in_place, argc > 0 ? argv[0] : nullptr);
  auto app = std::make_unique<QApplication>(argc, argv);
  messages.reset();
  // Before the first window is built, so that Qt never loads a second configuration meanwhile.
  if (fonts) fonts->Await();
  ApplyX11ConnectionSettings();
  return app;
}

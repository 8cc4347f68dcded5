#include "app/start_toolkit.h"

#include <QtGlobal>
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

}  // namespace

std::unique_ptr<QApplication> StartToolkit(int& argc, char** argv, ToolkitStart start) {
  ChooseDisplay(start.display);
  std::optional<FontConfigWarmUp> fonts;
  if (start.warm_up_fonts) fonts.emplace();
  ApplyX11EnvironmentSettings();
  auto app = std::make_unique<QApplication>(argc, argv);
  // Before the first window is built, so that Qt never loads a second configuration meanwhile.
  if (fonts) fonts->Await();
  ApplyX11ConnectionSettings();
  return app;
}
